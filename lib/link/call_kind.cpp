/*
 * Sorts library calls into kinds by their names, using a table fixed at compile time. The lookup
 * walks the rows from the top and returns the kind of the first one whose name matches, and a name
 * without a row falls back to CallKind::any. Nothing is stored between lookups.
 */
#include "link/call_kind.h"

#include <array>

namespace tq {
namespace {

// The name is a view of a string literal, so a row owns no memory and stays valid for the whole
// run.
struct CallRow {
  std::string_view call;
  CallKind kind;
};

// Hex twins do what their byte forms do; tq_readval reads through tq_read.
constexpr std::array kCalls{
    CallRow{"tq_request", CallKind::find},
    CallRow{"tqx_request_once", CallKind::find},
    CallRow{"tq_card", CallKind::find},
    CallRow{"tq_card_hex", CallKind::find},
    CallRow{"tq_anticoll", CallKind::find},
    CallRow{"tq_anticoll2", CallKind::find},
    CallRow{"tq_select", CallKind::find},
    CallRow{"tq_select2", CallKind::find},
    CallRow{"tq_halt", CallKind::find},
    CallRow{"tq_authentication", CallKind::auth},
    CallRow{"tq_load_key", CallKind::load_key},
    CallRow{"tq_load_key_hex", CallKind::load_key},
    CallRow{"tq_read", CallKind::read},
    CallRow{"tq_read_hex", CallKind::read},
    CallRow{"tq_read_all", CallKind::read},
    CallRow{"tq_read_allhex", CallKind::read},
    CallRow{"tq_readval", CallKind::read},
    CallRow{"tq_readval_ml", CallKind::read},
    CallRow{"tq_write", CallKind::write},
    CallRow{"tq_write_hex", CallKind::write},
    CallRow{"tq_changeb3", CallKind::write},
    CallRow{"tq_initval", CallKind::write},
    CallRow{"tq_initval_ml", CallKind::write},
    CallRow{"tq_increment", CallKind::value},
    CallRow{"tq_decrement", CallKind::value},
    CallRow{"tq_decrement_ml", CallKind::value},
    CallRow{"tqx_decrement_block", CallKind::value},
    CallRow{"tq_restore", CallKind::value},
    CallRow{"tq_transfer", CallKind::value},
    CallRow{"tq_cpureset", CallKind::cpu},
    CallRow{"tq_cpureset_hex", CallKind::cpu},
    CallRow{"tq_cpuapdu", CallKind::cpu},
    CallRow{"tq_cpuapdu_hex", CallKind::cpu},
    CallRow{"tq_cpuapdusource", CallKind::cpu},
    CallRow{"tq_cpuapdusource_hex", CallKind::cpu},
    CallRow{"tqx_cpu_transmit", CallKind::cpu},
    CallRow{"tq_cpudown", CallKind::cpu},
    CallRow{"tq_setcpu", CallKind::cpu},
    CallRow{"tq_write_all", CallKind::write_all},
    CallRow{"tq_write_allhex", CallKind::write_all},
};

}  // namespace

CallKind call_kind(std::string_view call) {
  for (const CallRow& row : kCalls) {
    // The whole name must match, case included: "tq_read_hex" passes the "tq_read" row and stops
    // at its own.
    if (row.call == call) return row.kind;
  }
  // No suffix is stripped before the search, so a hex twin without its own row would end here, as
  // would an empty name.
  return CallKind::any;
}

}  // namespace tq
