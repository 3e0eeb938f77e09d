// The sector trailer: key A, three access bytes, the user byte and key B, in
// the Mifare Classic layout.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "card/blocks.h"

namespace tq {

inline constexpr std::size_t kTrailerKeySize = 6;
using TrailerKey = std::span<const std::uint8_t, kTrailerKeySize>;

// The three access bytes for the access codes of blocks 0 to 3 of a sector.
// Each code holds C1 in bit 2, C2 in bit 1 and C3 in bit 0; higher bits are
// ignored. Bit i of each four-bit group belongs to block i.
std::array<std::uint8_t, 3> access_bytes(std::span<const std::uint8_t, 4> codes);

// The whole 16-byte trailer.
Block sector_trailer(TrailerKey key_a, std::span<const std::uint8_t, 4> codes,
                     std::uint8_t user_byte, TrailerKey key_b);

// Block number of a sector's trailer, in eight bits.
constexpr std::uint8_t trailer_block(std::uint8_t sector) {
  return static_cast<std::uint8_t>(sector * 4 + 3);
}

}  // namespace tq
