// The reader's command codes, one byte each. Payloads and answers are laid out
// by the export that sends each command.
#pragma once

#include <cstdint>

namespace tq::cmd {

// Combined card operations, addressed by serial number.
inline constexpr std::uint8_t kHlDecrement = 0x30;
inline constexpr std::uint8_t kHlIncrement = 0x31;
inline constexpr std::uint8_t kHlWrite = 0x32;
inline constexpr std::uint8_t kHlRead = 0x33;
inline constexpr std::uint8_t kHlInitValue = 0x34;
inline constexpr std::uint8_t kHlAuthentication = 0x40;

// Reader EEPROM and clock.
inline constexpr std::uint8_t kReadEeprom = 0x37;
inline constexpr std::uint8_t kWriteEeprom = 0x38;
inline constexpr std::uint8_t kSetClock = 0x39;
inline constexpr std::uint8_t kGetClock = 0x3A;

// Card activation, keys, blocks and values.
inline constexpr std::uint8_t kRequest = 0x41;
inline constexpr std::uint8_t kAnticoll = 0x42;
inline constexpr std::uint8_t kSelect = 0x43;
inline constexpr std::uint8_t kAuthentication = 0x44;
inline constexpr std::uint8_t kHalt = 0x45;
inline constexpr std::uint8_t kRead = 0x46;
inline constexpr std::uint8_t kWrite = 0x47;
inline constexpr std::uint8_t kIncrement = 0x48;
inline constexpr std::uint8_t kDecrement = 0x49;
inline constexpr std::uint8_t kRestore = 0x4A;
inline constexpr std::uint8_t kTransfer = 0x4B;
inline constexpr std::uint8_t kLoadKey = 0x4C;
inline constexpr std::uint8_t kCheckWrite = 0x53;
inline constexpr std::uint8_t kAnticoll2 = 0xA2;
inline constexpr std::uint8_t kSelect2 = 0xA3;
inline constexpr std::uint8_t kReadUnit = 0xA6;
inline constexpr std::uint8_t kWriteUnit = 0xA7;

// Reader configuration and switches.
inline constexpr std::uint8_t kReset = 0x4E;
inline constexpr std::uint8_t kGetStatus = 0x4F;
inline constexpr std::uint8_t kSetControlBit = 0x50;
inline constexpr std::uint8_t kClearControlBit = 0x51;
inline constexpr std::uint8_t kConfig = 0x52;
inline constexpr std::uint8_t kProbe = 0x80;
inline constexpr std::uint8_t kSetBeepTime = 0x81;
inline constexpr std::uint8_t kSetAutoFlag = 0x86;

// Buzzer, light, display.
inline constexpr std::uint8_t kBeep = 0x57;
inline constexpr std::uint8_t kLight = 0x58;
inline constexpr std::uint8_t kDisplay = 0x7F;

// Contact CPU card.
inline constexpr std::uint8_t kCpuDown = 0x7C;
inline constexpr std::uint8_t kCpuApdu = 0x7D;
inline constexpr std::uint8_t kCpuReset = 0x7E;
inline constexpr std::uint8_t kSetCpu = 0x83;

// Bulk transfers, which step outside the frames.
inline constexpr std::uint8_t kReadAll = 0x96;
inline constexpr std::uint8_t kWriteAll = 0x97;
inline constexpr std::uint8_t kUpdate = 0xFE;

// Readable name of a command code, for logs; "unknown" for other codes.
const char* command_name(std::uint8_t code);

}  // namespace tq::cmd
