// What each export does, as far as it decides what a reader status byte
// means: the same byte says "no card in the field" after a request and "the
// card left" after a read.
#pragma once

#include <string_view>

namespace tq {

enum class CallKind : unsigned char {
  find,       // request, anticollision, selection, halt
  auth,       // authentication
  load_key,   // loading a key into the reader
  read,       // reading blocks
  write,      // writing blocks and trailers
  value,      // value operations
  cpu,        // the contact card
  write_all,  // the whole-image transfer
  any,        // every other export, and a name that is none
};

// The kind of the export named call (its C name, "tq_read_hex"); any for
// an empty or unknown name.
CallKind call_kind(std::string_view call);

}  // namespace tq
