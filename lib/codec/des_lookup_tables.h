// Lookup tables for a fast DES, computed at compile time from the standard's
// own tables (des_tables.h), so there is no second copy of any DES constant:
//
// - the combined S-box and P permutation ("SP" tables): for S-box j and each
//   of its 64 six-bit inputs, the box's four output bits already moved to
//   where P puts them in the 32-bit result of f;
// - each bit permutation (IP, IP^-1, PC-1, PC-2) as one table per input
//   chunk (8 or 7 bits wide): the chunk's value gives the output bits it sets,
//   and the permuted word is the OR of one entry per chunk.
//
// Words hold bit 1 of the standard in their most significant used bit.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "codec/des_tables.h"

namespace tq::des {

// The output of a permutation for a single set input bit: output bit i
// (1-based) takes input bit table[i - 1].
template <std::size_t Out>
constexpr std::uint64_t permute_word(std::uint64_t input, std::size_t input_bits,
                                     const std::array<std::uint8_t, Out>& table) {
  std::uint64_t output = 0;
  for (std::size_t i = 0; i < Out; ++i) {
    const std::uint64_t bit = (input >> (input_bits - table[i])) & 1;
    output |= bit << (Out - 1 - i);
  }
  return output;
}

// A permutation of an input of Chunks * ChunkBits bits as Chunks tables of
// 2^ChunkBits entries, chunk 0 holding the most significant input bits.
template <std::size_t Chunks, std::size_t ChunkBits>
struct ChunkTables {
  static constexpr std::size_t kInputBits = Chunks * ChunkBits;
  static constexpr std::uint64_t kMask = (std::uint64_t{1} << ChunkBits) - 1;

  std::array<std::array<std::uint64_t, std::size_t{1} << ChunkBits>, Chunks> entries{};

  constexpr std::uint64_t apply(std::uint64_t input) const {
    std::uint64_t output = 0;
    for (std::size_t chunk = 0; chunk < Chunks; ++chunk) {
      output |= entries[chunk][(input >> (kInputBits - ChunkBits * (chunk + 1))) & kMask];
    }
    return output;
  }
};

// Each entry is the OR of the outputs of its set bits, so only one
// permutation per input bit is computed (which keeps compile-time evaluation
// within the compilers' step limits).
template <std::size_t Chunks, std::size_t ChunkBits, std::size_t Out>
constexpr ChunkTables<Chunks, ChunkBits> chunk_tables(const std::array<std::uint8_t, Out>& table) {
  ChunkTables<Chunks, ChunkBits> tables{};
  constexpr std::size_t kInputBits = Chunks * ChunkBits;
  for (std::size_t chunk = 0; chunk < Chunks; ++chunk) {
    const std::size_t shift = kInputBits - ChunkBits * (chunk + 1);
    std::array<std::uint64_t, ChunkBits> of_bit{};
    for (std::size_t bit = 0; bit < ChunkBits; ++bit) {
      of_bit[bit] = permute_word(std::uint64_t{1} << (shift + bit), kInputBits, table);
    }
    auto& entries = tables.entries[chunk];
    for (std::size_t value = 1; value < entries.size(); ++value) {
      entries[value] = entries[value & (value - 1)] | of_bit[std::countr_zero(value)];
    }
  }
  return tables;
}

using SpTables = std::array<std::array<std::uint32_t, 64>, 8>;

// SP[j][x]: S-box j+1 applied to the six bits x (outer bits the row, middle
// four the column), its nibble placed at bits 4j+1..4j+4, then P.
constexpr SpTables sp_tables() {
  SpTables sp{};
  for (std::size_t box = 0; box < kSBoxes.size(); ++box) {
    for (std::size_t x = 0; x < 64; ++x) {
      const std::size_t row = (x >> 4 & 2) | (x & 1);
      const std::size_t column = x >> 1 & 0xF;
      const std::uint64_t nibble = kSBoxes[box][row * 16 + column];
      const std::uint64_t placed = nibble << (28 - 4 * box);
      sp[box][x] = static_cast<std::uint32_t>(permute_word(placed, 32, kP));
    }
  }
  return sp;
}

inline constexpr SpTables kSp = sp_tables();
inline constexpr ChunkTables<8, 8> kIpTables = chunk_tables<8, 8>(kIp);
inline constexpr ChunkTables<8, 8> kIpInverseTables = chunk_tables<8, 8>(kIpInverse);
inline constexpr ChunkTables<8, 8> kPc1Tables = chunk_tables<8, 8>(kPc1);
inline constexpr ChunkTables<8, 7> kPc2Tables = chunk_tables<8, 7>(kPc2);

}  // namespace tq::des
