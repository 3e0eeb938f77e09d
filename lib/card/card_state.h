// What the card exports keep between calls: the card type of the last
// request, which decides the value-block format. It lives in the link state,
// under the one lock, and is reached through the export's session.
#pragma once

#include <cstdint>

#include "session.h"

namespace tq {

// The card type whose value blocks use the 16-bit format.
inline constexpr std::uint16_t kSixteenBitCardType = 16;

// Whether value blocks use the 16-bit format rather than the Mifare Classic one.
inline bool sixteen_bit_format(Session& session) {
  return session.state().last_card_type == kSixteenBitCardType;
}

}  // namespace tq
