// Status codes as sentences for the user, from the library's one status table.
#pragma once

#include <string>
#include <string_view>

namespace tqtool {

// What was attempted: the action in words, beginning with a capital letter
// ("Reading block 4"), and the library call that answered ("tq_read").
struct Attempt {
  std::string action;
  std::string call;
};

// "Reading block 4 failed: time-out on the line, or a block transfer moved
// fewer bytes (TQ_ERR_TIMEOUT, -17)." For a reader status: "Reading block 4
// failed: the reader answered tq_read with status 5. Likely cause on this
// reader: ...", the cause only where one is known.
std::string failure_sentence(const Attempt& attempt, int status);

// The status's name and code closing a sentence: "(TQ_ERR_TIMEOUT, -17).".
std::string status_code_text(int status);

// A status byte the reader sent (1-255), as opposed to the library's own
// negative codes: it has no constant in the header, and its meaning depends
// on the call.
bool is_reader_status(int status);

}  // namespace tqtool
