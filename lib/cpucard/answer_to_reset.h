// What a contact card's answer to reset (ISO/IEC 7816-3) says about how to
// speak with it: the one reading of ATRs in the project.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tq {

// The information field size a T=1 card takes when its ATR names none.
inline constexpr std::size_t kDefaultCardFieldSize = 32;

struct AtrProtocol {
  // TD1 is present and names T=1. Only TD1 decides: a card that offers T=1
  // in a later TD still starts in its first protocol.
  bool t1 = false;
  // IFSC: the first TA of a group that follows a TD naming T=1, from the
  // third group on; 32 when there is none, or when it holds 00 or FF, which
  // ISO/IEC 7816-3 reserves.
  std::size_t card_field_size = kDefaultCardFieldSize;
};

// Walks the interface bytes that T0 and each TD announce. An ATR too short
// for what it announces ends the walk there; no byte past its end is read.
AtrProtocol read_answer_to_reset(std::span<const std::uint8_t> atr);

}  // namespace tq
