#include "likely_cause.h"

#include <array>

namespace tqtool {
namespace {

// The reader family's status bytes, as its readers answer them.
constexpr int kNoCard = 1;
constexpr int kNotValue = 3;
constexpr int kAuthRefused = 4;
constexpr int kNotAllowed = 5;
constexpr int kOutOfRange = 6;
constexpr int kKeyRefused = 7;
constexpr int kUnknownCommand = 8;
constexpr int kNoContactCard = 9;
constexpr int kTransferCut = 10;

// The calls a cause applies to, by what they do.
enum class Family : unsigned char {
  kFind,      // request, anticollision, selection, halt
  kAuth,      // authentication
  kLoadKey,   // loading a key into the reader
  kRead,      // reading blocks
  kWrite,     // writing blocks and trailers
  kValue,     // value operations
  kCpu,       // the contact card
  kWriteAll,  // the whole-image transfer
  kAny,
};

struct CallFamily {
  std::string_view call;
  Family family;
};

constexpr std::array kCalls{
    CallFamily{"tq_request", Family::kFind},      CallFamily{"tq_card", Family::kFind},
    CallFamily{"tq_anticoll", Family::kFind},     CallFamily{"tq_anticoll2", Family::kFind},
    CallFamily{"tq_select", Family::kFind},       CallFamily{"tq_select2", Family::kFind},
    CallFamily{"tq_halt", Family::kFind},         CallFamily{"tq_authentication", Family::kAuth},
    CallFamily{"tq_load_key", Family::kLoadKey},  CallFamily{"tq_read", Family::kRead},
    CallFamily{"tq_read_all", Family::kRead},     CallFamily{"tq_write", Family::kWrite},
    CallFamily{"tq_changeb3", Family::kWrite},    CallFamily{"tq_initval", Family::kWrite},
    CallFamily{"tq_initval_ml", Family::kWrite},  CallFamily{"tq_increment", Family::kValue},
    CallFamily{"tq_decrement", Family::kValue},   CallFamily{"tq_decrement_ml", Family::kValue},
    CallFamily{"tq_restore", Family::kValue},     CallFamily{"tq_transfer", Family::kValue},
    CallFamily{"tq_cpureset", Family::kCpu},      CallFamily{"tq_cpuapdu", Family::kCpu},
    CallFamily{"tq_cpuapdusource", Family::kCpu}, CallFamily{"tq_cpudown", Family::kCpu},
    CallFamily{"tq_setcpu", Family::kCpu},        CallFamily{"tq_write_all", Family::kWriteAll},
};

struct Cause {
  Family family;
  int status;
  std::string_view text;
};

constexpr std::array kCauses{
    Cause{Family::kFind, kNoCard,
          "no card is in the field (or it is too far from the antenna, or halted)"},
    Cause{Family::kAuth, kAuthRefused,
          "the card refused the key, which is not this sector's key of that type (A or B)"},
    Cause{Family::kAuth, kNoCard, "no card is selected (it left the field)"},
    Cause{Family::kLoadKey, kKeyRefused, "the reader refused to store the key for that sector"},
    Cause{Family::kLoadKey, kOutOfRange, "the key slot or sector is beyond the reader's key store"},
    Cause{Family::kRead, kNotAllowed,
          "the sector is not authenticated, or its access conditions do not let this key read "
          "the block"},
    Cause{Family::kRead, kOutOfRange, "the block lies beyond the card's memory"},
    Cause{Family::kRead, kNoCard, "no card is selected (it left the field)"},
    Cause{Family::kWrite, kNotAllowed,
          "the block is not writable with this key (the sector's access conditions forbid it; "
          "block 0 is never writable)"},
    Cause{Family::kWrite, kOutOfRange, "the block lies beyond the card's memory"},
    Cause{Family::kWrite, kNoCard, "no card is selected (it left the field)"},
    Cause{Family::kValue, kNotValue,
          "the block is not a value block (on a card with 16-bit values: the record holds less "
          "than the amount)"},
    Cause{Family::kValue, kNotAllowed,
          "the sector's access conditions do not allow this value operation with this key"},
    Cause{Family::kValue, kNoCard, "no card is selected (it left the field)"},
    Cause{Family::kCpu, kNoContactCard, "no contact card is in the slot, or it is not powered"},
    Cause{Family::kWriteAll, kTransferCut, "the transfer stopped before the whole image was taken"},
    Cause{Family::kWriteAll, kNoCard, "no card is in the field"},
    Cause{Family::kAny, kUnknownCommand, "the reader does not know this command"},
};

}  // namespace

std::string_view likely_cause(std::string_view call, int status) {
  Family family = Family::kAny;
  for (const CallFamily& known : kCalls) {
    if (known.call == call) family = known.family;
  }
  for (const Cause& cause : kCauses) {
    if (cause.status == status && (cause.family == family || cause.family == Family::kAny)) {
      return cause.text;
    }
  }
  return {};
}

}  // namespace tqtool
