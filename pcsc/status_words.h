// The status words the driver answers APDUs with, as ISO/IEC 7816-4 names
// them, and the few PC/SC part 3 adds for its storage-card commands.
#pragma once

#include <cstdint>

namespace tq::pcsc::sw {

// 90 00: normal processing.
inline constexpr std::uint16_t kSuccess = 0x9000;
// 62 82: warning, the end was reached before Le bytes were read.
inline constexpr std::uint16_t kEndBeforeLe = 0x6282;
// 63 00: warning with no information given; PC/SC part 3's "operation failed".
inline constexpr std::uint16_t kNoInformation = 0x6300;
// 64 00: execution error, non-volatile memory unchanged.
inline constexpr std::uint16_t kExecutionError = 0x6400;
// 65 81: execution error, memory failure.
inline constexpr std::uint16_t kMemoryFailure = 0x6581;
// 67 00: wrong length.
inline constexpr std::uint16_t kWrongLength = 0x6700;
// 69 81: command incompatible with the file structure.
inline constexpr std::uint16_t kIncompatibleStructure = 0x6981;
// 69 82: security status not satisfied.
inline constexpr std::uint16_t kSecurityNotSatisfied = 0x6982;
// 69 83: authentication method blocked.
inline constexpr std::uint16_t kAuthMethodBlocked = 0x6983;
// 69 85: conditions of use not satisfied.
inline constexpr std::uint16_t kConditionsNotSatisfied = 0x6985;
// 69 86: command not allowed (no current EF).
inline constexpr std::uint16_t kCommandNotAllowed = 0x6986;
// 69 87: expected secure messaging data objects missing.
inline constexpr std::uint16_t kSecureMessagingMissing = 0x6987;
// 69 88: incorrect secure messaging data objects; PC/SC part 3's "key number not valid".
inline constexpr std::uint16_t kKeyNumberInvalid = 0x6988;
// 69 89: PC/SC part 3's "key length is not correct".
inline constexpr std::uint16_t kKeyLengthWrong = 0x6989;
// 6A 81: function not supported.
inline constexpr std::uint16_t kFunctionNotSupported = 0x6A81;
// 6A 82: file or application not found; for a block, no such block.
inline constexpr std::uint16_t kNotFound = 0x6A82;
// 6A 86: incorrect parameters P1-P2.
inline constexpr std::uint16_t kIncorrectP1P2 = 0x6A86;
// 6B 00: wrong parameters P1-P2.
inline constexpr std::uint16_t kWrongP1P2 = 0x6B00;
// 6C XX: wrong Le field; XX gives the exact length.
inline constexpr std::uint16_t kWrongLe = 0x6C00;
// 6D 00: instruction code not supported or invalid.
inline constexpr std::uint16_t kInsNotSupported = 0x6D00;
// 6E 00: class not supported.
inline constexpr std::uint16_t kClaNotSupported = 0x6E00;
// 6F 00: no precise diagnosis.
inline constexpr std::uint16_t kNoPreciseDiagnosis = 0x6F00;

// The two bytes of a word, first byte first, as they close a response.
inline constexpr std::uint8_t first_byte(std::uint16_t word) {
  return static_cast<std::uint8_t>(word >> 8);
}
inline constexpr std::uint8_t second_byte(std::uint16_t word) {
  return static_cast<std::uint8_t>(word);
}

}  // namespace tq::pcsc::sw
