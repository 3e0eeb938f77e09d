/*
 * Turns a command byte into a fixed label through one stateless switch, so the line trace can
 * print a word beside the byte in a request line without taking a lock.
 */
#include "commands.h"

namespace tq::cmd {

// The result points to a string literal: it lasts as long as the program, must not be freed and is
// never null, so the trace can pass it straight to a %s format. Two constants with the same value
// would not compile here, because a switch refuses duplicate case labels.
const char* command_name(std::uint8_t code) {
  switch (code) {
    case kHlDecrement:
      return "HL_decrement";
    case kHlIncrement:
      return "HL_increment";
    case kHlWrite:
      return "HL_write";
    case kHlRead:
      return "HL_read";
    case kHlInitValue:
      return "HL_initval";
    case kHlAuthentication:
      return "HL_authentication";
    case kReadEeprom:
      return "read_eeprom";
    case kWriteEeprom:
      return "write_eeprom";
    case kSetClock:
      return "settime";
    case kGetClock:
      return "gettime";
    case kRequest:
      return "request";
    case kAnticoll:
      return "anticoll";
    case kSelect:
      return "select";
    case kAuthentication:
      return "authentication";
    case kHalt:
      return "halt";
    case kRead:
      return "read";
    case kWrite:
      return "write";
    case kIncrement:
      return "increment";
    case kDecrement:
      return "decrement";
    case kRestore:
      return "restore";
    case kTransfer:
      return "transfer";
    case kLoadKey:
      return "load_key";
    case kCheckWrite:
      return "check_write";
    case kAnticoll2:
      return "anticoll2";
    case kSelect2:
      return "select2";
    // The label can differ from the constant's name, so search a log for the text returned: 0xA6
    // shows as "read_one".
    case kReadUnit:
      return "read_one";
    case kWriteUnit:
      return "write_one";
    case kReset:
      return "reset";
    case kGetStatus:
      return "get_status";
    case kSetControlBit:
      return "set_control_bit";
    case kClearControlBit:
      return "clr_control_bit";
    case kConfig:
      return "config";
    case kProbe:
      return "probe";
    case kSetBeepTime:
      return "setbptime";
    case kSetAutoFlag:
      return "set_autoflag";
    case kBeep:
      return "beep";
    case kLight:
      return "light";
    case kDisplay:
      return "display";
    case kCpuDown:
      return "cpudown";
    case kCpuApdu:
      return "cpuapdu";
    case kCpuReset:
      return "cpureset";
    case kSetCpu:
      return "setcpu";
    case kReadAll:
      return "read_all";
    case kWriteAll:
      return "write_all";
    case kUpdate:
      return "update";
    // A byte without a case, such as 0x00, ends here, and so does a new command until it gets a
    // case of its own.
    default:
      return "unknown";
  }
}

}  // namespace tq::cmd
