// The Mifare Classic access conditions as the card enforces them: the access
// bytes of a sector trailer give each block a 3-bit code (C1 C2 C3), and the
// code says which key may do what.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "cards/mifare_card.h"

namespace tq::sim {

// The codes of blocks 0, 1, 2 and the trailer (C1 in bit 2, C3 in bit 0), or
// nothing when the inverted copies in the access bytes do not match.
std::optional<std::array<std::uint8_t, 4>> decode_access(std::span<const std::uint8_t, 3> bytes);

enum class BlockOp : std::uint8_t {
  read,
  write,
  increment,
  decrement
};  // decrement: also transfer, restore
enum class TrailerPart : std::uint8_t { key_a, access, key_b };

// Whether a data block with this code allows the operation with the key.
bool data_block_allows(std::uint8_t code, BlockOp op, KeyType key);
// Whether a trailer with this code allows reading (or writing) a part of it.
bool trailer_allows_read(std::uint8_t code, TrailerPart part, KeyType key);
bool trailer_allows_write(std::uint8_t code, TrailerPart part, KeyType key);
// Trailer codes 000, 010 and 001 make key B readable; key B is then data,
// and after authenticating with it the card refuses every access.
bool key_b_readable(std::uint8_t trailer_code);

}  // namespace tq::sim
