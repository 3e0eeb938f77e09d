/*
 * Gives the trace a readable name for a command code. The names are rows of a constant table,
 * which command_name searches from the top on each call; it keeps no other state and can be called
 * from any thread. A code without a row gives "unknown" and not a null pointer, so the result can
 * be printed without a check. A new command needs a row here to show under its own name.
 */
#include "reader/command_codes.h"

#include <algorithm>
#include <array>

namespace tq::sim::code {
namespace {

// One row of the table. The name points to a string literal, which lives as long as the program,
// so callers may keep the pointer and must not free it.
struct CommandName {
  std::uint8_t code;
  const char* name;
};

// The trace's name of each command, one row per code.
constexpr std::array kCommandNames{
    CommandName{kHlDecrement, "HL_decrement"},
    CommandName{kHlIncrement, "HL_increment"},
    CommandName{kHlWrite, "HL_write"},
    CommandName{kHlRead, "HL_read"},
    CommandName{kHlInitValue, "HL_initval"},
    CommandName{kHlAuthentication, "HL_authentication"},
    CommandName{kReadEeprom, "read_eeprom"},
    CommandName{kWriteEeprom, "write_eeprom"},
    CommandName{kSetClock, "settime"},
    CommandName{kGetClock, "gettime"},
    CommandName{kRequest, "request"},
    CommandName{kAnticoll, "anticoll"},
    CommandName{kSelect, "select"},
    CommandName{kAuthentication, "authentication"},
    CommandName{kHalt, "halt"},
    CommandName{kRead, "read"},
    CommandName{kWrite, "write"},
    CommandName{kIncrement, "increment"},
    CommandName{kDecrement, "decrement"},
    CommandName{kRestore, "restore"},
    CommandName{kTransfer, "transfer"},
    CommandName{kLoadKey, "load_key"},
    CommandName{kCheckWrite, "check_write"},
    CommandName{kAnticoll2, "anticoll2"},
    CommandName{kSelect2, "select2"},
    CommandName{kReadUnit, "read_one"},
    CommandName{kWriteUnit, "write_one"},
    CommandName{kReset, "reset"},
    CommandName{kGetStatus, "get_status"},
    CommandName{kSetControlBit, "set_control_bit"},
    CommandName{kClearControlBit, "clr_control_bit"},
    CommandName{kConfig, "config"},
    CommandName{kProbe, "probe"},
    CommandName{kSetBeepTime, "setbptime"},
    CommandName{kSetAutoFlag, "set_autoflag"},
    CommandName{kBeep, "beep"},
    CommandName{kLight, "light"},
    CommandName{kDisplay, "display"},
    CommandName{kCpuDown, "cpudown"},
    CommandName{kCpuApdu, "cpuapdu"},
    CommandName{kCpuReset, "cpureset"},
    CommandName{kSetCpu, "setcpu"},
    CommandName{kReadAll, "read_all"},
    CommandName{kWriteAll, "write_all"},
    CommandName{kUpdate, "update"},
};

}  // namespace

const char* command_name(std::uint8_t command) {
  // The first row with the code wins, so a second row for the same code would never be seen.
  const auto row = std::find_if(kCommandNames.begin(), kCommandNames.end(),
                                [command](const CommandName& r) { return r.code == command; });
  return row != kCommandNames.end() ? row->name : "unknown";
}

}  // namespace tq::sim::code
