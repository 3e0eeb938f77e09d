// The reader's clock as text: fourteen decimal digits, two per clock byte, the
// high nibble's digit first, with no NUL after them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tq {

inline constexpr std::size_t kClockBytes = 7;
inline constexpr std::size_t kClockTextLength = 2 * kClockBytes;

using ClockBytes = std::array<std::uint8_t, kClockBytes>;

// Writes exactly 14 characters; a nibble of 10 to 15 becomes "0" to "5".
void clock_to_text(std::span<const std::uint8_t, kClockBytes> clock,
                   std::span<char, kClockTextLength> text);

// Packs the first 14 characters into 7 bytes, two digits per byte, without a
// range check. -48 at the first character that is not "0" to "9" (a NUL of a
// shorter text among them); no character after it is read.
std::int16_t text_to_clock(const char* text, ClockBytes& clock);

}  // namespace tq
