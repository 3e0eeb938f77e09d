// Card state kept between calls: the card type of the last request, which
// decides the value-block format. One copy for the whole process.
#pragma once

#include <cstdint>

namespace tq {

// The type a request reports before any has been answered.
inline constexpr std::uint16_t kCardTypeAtLoad = 4;
// The card type whose value blocks use the 16-bit format.
inline constexpr std::uint16_t kSixteenBitCardType = 16;

// Card type of the last request, shared by every open device; only
// tq_request writes it.
extern std::uint16_t last_card_type;

// Whether value blocks use the 16-bit format rather than the Mifare Classic one.
inline bool sixteen_bit_format() {
  return last_card_type == kSixteenBitCardType;
}

// Back to the value at load; for tests.
void reset_card_state();

}  // namespace tq
