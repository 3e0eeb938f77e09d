// DES on machine words with lookup tables computed from the standard's tables
// (des_lookup_tables.h): each permutation is a few table lookups, and each
// round's f is eight lookups in the combined S-box/P tables.
#include "codec/des_block.h"

#include <array>
#include <bit>
#include <cstddef>

#include "codec/des_lookup_tables.h"

namespace tq {
namespace {

constexpr std::size_t kRounds = 16;
constexpr std::size_t kHalfKeyBits = 28;
constexpr std::uint32_t kHalfKeyMask = (1u << kHalfKeyBits) - 1;
constexpr std::size_t kGroups = 8;

// E reads R in eight overlapping groups of six bits: group j is bits 4j to
// 4j+5 of R (1-based, bit 0 being bit 32 and bit 33 bit 1). So group j is the
// top six bits of R rotated left by 4j - 1. Checked against E itself.
constexpr bool expansion_is_rotated_groups() {
  for (std::size_t j = 0; j < kGroups; ++j) {
    for (std::size_t k = 0; k < 6; ++k) {
      const std::size_t bit = (4 * j + k + 31) % 32 + 1;
      if (des::kE[6 * j + k] != bit) return false;
    }
  }
  return true;
}
static_assert(expansion_is_rotated_groups());

// Subkey Ki as its eight six-bit groups, in the order E produces them.
using Subkey = std::array<std::uint8_t, kGroups>;

std::uint64_t load(std::span<const std::uint8_t, 8> bytes) {
  std::uint64_t word = 0;
  for (const std::uint8_t byte : bytes) word = word << 8 | byte;
  return word;
}

void store(std::uint64_t word, std::span<std::uint8_t, 8> bytes) {
  for (std::size_t i = bytes.size(); i-- > 0;) {
    bytes[i] = static_cast<std::uint8_t>(word);
    word >>= 8;
  }
}

std::uint32_t rotate_half(std::uint32_t half, unsigned count) {
  return ((half << count) | (half >> (kHalfKeyBits - count))) & kHalfKeyMask;
}

std::array<Subkey, kRounds> key_schedule(std::span<const std::uint8_t, 8> key) {
  const std::uint64_t cd = des::kPc1Tables.apply(load(key));
  auto c = static_cast<std::uint32_t>(cd >> kHalfKeyBits) & kHalfKeyMask;
  auto d = static_cast<std::uint32_t>(cd) & kHalfKeyMask;
  std::array<Subkey, kRounds> subkeys{};
  for (std::size_t round = 0; round < kRounds; ++round) {
    c = rotate_half(c, des::kLeftShifts[round]);
    d = rotate_half(d, des::kLeftShifts[round]);
    const std::uint64_t k = des::kPc2Tables.apply(std::uint64_t{c} << kHalfKeyBits | d);
    for (std::size_t j = 0; j < kGroups; ++j) {
      subkeys[round][j] = static_cast<std::uint8_t>(k >> (42 - 6 * j) & 0x3F);
    }
  }
  return subkeys;
}

// f(R, K): expand, mix in the subkey, substitute and permute in one lookup
// per S-box.
std::uint32_t cipher_function(std::uint32_t right, const Subkey& subkey) {
  std::uint32_t f = 0;
  for (std::size_t j = 0; j < kGroups; ++j) {
    const std::uint32_t group = std::rotl(right, static_cast<int>(4 * j + 31)) >> 26;
    f |= des::kSp[j][group ^ subkey[j]];
  }
  return f;
}

}  // namespace

void des_block(std::span<const std::uint8_t, 8> key, std::span<const std::uint8_t, 8> data,
               std::span<std::uint8_t, 8> result, std::int16_t mode) {
  const std::array<Subkey, kRounds> subkeys = key_schedule(key);
  const std::uint64_t permuted = des::kIpTables.apply(load(data));
  auto left = static_cast<std::uint32_t>(permuted >> 32);
  auto right = static_cast<std::uint32_t>(permuted);
  for (std::size_t round = 0; round < kRounds; ++round) {
    const Subkey& subkey = mode != 0 ? subkeys[round] : subkeys[kRounds - 1 - round];
    const std::uint32_t next = left ^ cipher_function(right, subkey);
    left = right;
    right = next;
  }
  // The last round's halves go out exchanged: R16 then L16.
  const std::uint64_t joined = std::uint64_t{right} << 32 | left;
  store(des::kIpInverseTables.apply(joined), result);
}

}  // namespace tq
