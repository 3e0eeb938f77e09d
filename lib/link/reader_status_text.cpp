// tqx_status_text: the meaning of any status after a given call, from the
// library's status list and the reader's status list of tqreader_ext.h.
#include <array>
#include <string_view>

#include "link/call_kind.h"
#include "link/caller_text.h"
#include "link/status.h"
#include "link/status_list.h"
#include "tqreader.h"
#include "tqreader_ext.h"

namespace tq {
namespace {

// What a reader status means after one kind of call, where the kind leaves
// little doubt; CallKind::any rows hold after every call.
struct KindMeaning {
  CallKind kind;
  int status;
  std::string_view text;
};

// Shared by the auth, read, write and value rows; find and write_all word the same status
// differently.
constexpr std::string_view kNotSelected = "no card is selected (it left the field)";

// Searched from the top, and the first row that fits wins, so a second row for the same kind and
// status would never be reached. A CallKind::any row placed above a specific one with the same
// status would hide it.
constexpr std::array kKindMeanings{
    KindMeaning{CallKind::find, TQ_READER_NO_CARD,
                "no card is in the field (or it is too far from the antenna, or halted)"},
    KindMeaning{CallKind::auth, TQ_READER_AUTH_FAILED,
                "the card refused the key, which is not this sector's key of that type (A or B)"},
    KindMeaning{CallKind::auth, TQ_READER_NO_CARD, kNotSelected},
    KindMeaning{CallKind::load_key, TQ_READER_KEY_REFUSED,
                "the reader refused to store the key for that sector"},
    KindMeaning{CallKind::load_key, TQ_READER_BAD_PARAMETER,
                "the key slot or sector is beyond the reader's key store"},
    KindMeaning{CallKind::read, TQ_READER_ACCESS_DENIED,
                "the sector is not authenticated, or its access conditions do not let this key "
                "read the block"},
    KindMeaning{CallKind::read, TQ_READER_BAD_PARAMETER, "the block lies beyond the card's memory"},
    KindMeaning{CallKind::read, TQ_READER_NO_CARD, kNotSelected},
    KindMeaning{CallKind::write, TQ_READER_ACCESS_DENIED,
                "the block is not writable with this key (the sector's access conditions forbid "
                "it; block 0 is never writable)"},
    KindMeaning{CallKind::write, TQ_READER_BAD_PARAMETER,
                "the block lies beyond the card's memory"},
    KindMeaning{CallKind::write, TQ_READER_NO_CARD, kNotSelected},
    KindMeaning{CallKind::value, TQ_READER_VALUE_ERROR,
                "the block is not a value block (on a card with 16-bit values: the record holds "
                "less than the amount)"},
    KindMeaning{CallKind::value, TQ_READER_ACCESS_DENIED,
                "the sector's access conditions do not allow this value operation with this key"},
    KindMeaning{CallKind::value, TQ_READER_NO_CARD, kNotSelected},
    KindMeaning{CallKind::cpu, TQ_READER_NO_CPU_CARD,
                "no contact card is in the slot, or it is not powered"},
    KindMeaning{CallKind::write_all, TQ_READER_TRANSFER_INCOMPLETE,
                "the transfer stopped before the whole image was taken"},
    KindMeaning{CallKind::write_all, TQ_READER_NO_CARD, "no card is in the field"},
    KindMeaning{CallKind::any, TQ_READER_UNKNOWN_COMMAND, "the reader does not know this command"},
};

struct ByteMeaning {
  int status;
  std::string_view text;
};

// Drops the name of each list entry and keeps value and meaning. The trailing comma separates the
// rows, and the array takes its length from their number.
#define TQ_READER_STATUS_ROW(name, value, meaning) ByteMeaning{value, meaning},
constexpr std::array kByteMeanings{TQX_READER_STATUS_LIST(TQ_READER_STATUS_ROW)};
#undef TQ_READER_STATUS_ROW

struct Meaning {
  std::string_view text;
  bool after_call;  // what the status means after this call, not only in general
};

// Looks for a row fitting both status and call, then falls back to the general list.
// TQ_READER_NO_CARD after a read gives kNotSelected and true; after a load-key call no row fits,
// so the search goes on in kByteMeanings and the flag is false.
Meaning reader_status_meaning(int status, CallKind kind) {
  for (const KindMeaning& row : kKindMeanings) {
    if (row.status == status && (row.kind == kind || row.kind == CallKind::any)) {
      return {row.text, true};
    }
  }
  for (const ByteMeaning& row : kByteMeanings) {
    if (row.status == status) return {row.text, false};
  }
  // A status in neither table still gets a text, marked as general.
  return {TQ_READER_STATUS_MEANING, false};
}

// Statuses 1 to 255 are the reader's; 0, negative values and those above 255 go to the library's
// own list. A null call is passed on as an empty name, so call_kind never sees a null pointer.
Meaning status_text(int status, const char* call) {
  if (status >= 1 && status <= 255) {
    return reader_status_meaning(status, call_kind(call != nullptr ? call : ""));
  }
  // The view makes this compare characters, not addresses. A listed library status counts as exact
  // whatever the call was; an unlisted one does not.
  const bool known = std::string_view(status_name(status)) != TQ_UNKNOWN_STATUS_NAME;
  return {status_meaning(status), known};
}

}  // namespace
}  // namespace tq

using namespace tq;

extern "C" {

TQ_API int16_t TQ_CALL tqx_status_text(int32_t status, const char* call, char* text,
                                       uint16_t size) {
  // Refused before anything is written, so the caller's buffer stays as it was.
  if (text == nullptr || size < TQX_STATUS_TEXT_SIZE) return TQ_ERR_PARAM;
  const Meaning meaning = status_text(status, call);
  write_caller_text(meaning.text, text, TQX_STATUS_TEXT_SIZE);
  // 1 is not a failure: the text has been written, but it is only the general meaning or that of
  // an unknown status.
  return meaning.after_call ? TQ_OK : 1;
}

}  // extern "C"
