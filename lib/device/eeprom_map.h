// The reader's EEPROM as the library addresses it: the limits of a transfer,
// the bytes one frame carries, and the cells the stored settings live in.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tq {

// A transfer must end at or below this address: the byte at 8191 itself is
// never reached.
inline constexpr std::int32_t kEepromEnd = 8191;
// Data bytes carried by one read or write frame.
inline constexpr std::size_t kEepromFrameBytes = 40;
// User address 0 is this absolute address.
inline constexpr std::int32_t kUserAreaStart = 400;

// Cells of the stored settings, one byte each.
inline constexpr std::uint16_t kStationAddressCell = 3;
inline constexpr std::uint16_t kDisplayModeCell = 392;
inline constexpr std::uint16_t kBrightnessCell = 393;
inline constexpr std::uint16_t kControlModeCell = 394;

}  // namespace tq
