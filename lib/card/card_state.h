// What the card exports keep between calls: the card type of the last
// request, which decides the value-block format. A device opened by name
// keeps its own; the others share the process-wide one. Both are reached
// through the export's session.
#pragma once

#include <cstdint>

#include "link/session.h"

namespace tq {

// The card type whose value blocks use the 16-bit format.
inline constexpr std::uint16_t kSixteenBitCardType = 16;

// Whether value blocks use the 16-bit format rather than the Mifare Classic one.
inline bool sixteen_bit_format(Session& session) {
  return session.card_type() == kSixteenBitCardType;
}

}  // namespace tq
