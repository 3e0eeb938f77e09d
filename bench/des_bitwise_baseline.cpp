// The DES engine as it was before the lookup tables: every bit in an array
// element of its own, the standard's tables applied as lists of positions.
// Kept unchanged as the benchmark's "before" figure.
#include "des_bitwise_baseline.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "codec/des_tables.h"

namespace tq::bench {
namespace {

constexpr std::size_t kRounds = 16;
constexpr std::size_t kHalfKeyBits = 28;
constexpr std::size_t kSBoxInputBits = 6;
constexpr std::size_t kSBoxOutputBits = 4;

template <std::size_t N>
using Bits = std::array<std::uint8_t, N>;

// Output bit i is input bit table[i], counting input bits from 1.
template <std::size_t Out, std::size_t In>
Bits<Out> permute(const Bits<In>& input, const std::array<std::uint8_t, Out>& table) {
  Bits<Out> output{};
  for (std::size_t i = 0; i < Out; ++i) output[i] = input[table[i] - 1];
  return output;
}

Bits<64> to_bits(std::span<const std::uint8_t, 8> bytes) {
  Bits<64> bits{};
  for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = (bytes[i / 8] >> (7 - i % 8)) & 1;
  return bits;
}

void to_bytes(const Bits<64>& bits, std::span<std::uint8_t, 8> bytes) {
  for (std::size_t byte = 0; byte < bytes.size(); ++byte) {
    std::uint8_t value = 0;
    for (std::size_t bit = 0; bit < 8; ++bit) {
      value = static_cast<std::uint8_t>(value << 1 | bits[byte * 8 + bit]);
    }
    bytes[byte] = value;
  }
}

template <std::size_t N>
struct Halves {
  Bits<N / 2> first;
  Bits<N / 2> second;
};

template <std::size_t N>
Halves<N> split(const Bits<N>& bits) {
  Halves<N> halves{};
  std::copy_n(bits.begin(), N / 2, halves.first.begin());
  std::copy_n(bits.begin() + N / 2, N / 2, halves.second.begin());
  return halves;
}

template <std::size_t N>
Bits<2 * N> join(const Bits<N>& first, const Bits<N>& second) {
  Bits<2 * N> bits{};
  std::copy(first.begin(), first.end(), bits.begin());
  std::copy(second.begin(), second.end(), bits.begin() + N);
  return bits;
}

void rotate_left(Bits<kHalfKeyBits>& half, std::size_t count) {
  Bits<kHalfKeyBits> rotated{};
  for (std::size_t i = 0; i < half.size(); ++i) rotated[i] = half[(i + count) % half.size()];
  half = rotated;
}

std::array<Bits<48>, kRounds> key_schedule(std::span<const std::uint8_t, 8> key) {
  auto [c, d] = split(permute(to_bits(key), des::kPc1));
  std::array<Bits<48>, kRounds> subkeys{};
  for (std::size_t round = 0; round < kRounds; ++round) {
    rotate_left(c, des::kLeftShifts[round]);
    rotate_left(d, des::kLeftShifts[round]);
    subkeys[round] = permute(join(c, d), des::kPc2);
  }
  return subkeys;
}

// f(R, K): expand, mix in the subkey, substitute through S1 to S8, permute.
Bits<32> cipher_function(const Bits<32>& right, const Bits<48>& subkey) {
  Bits<48> mixed = permute(right, des::kE);
  for (std::size_t i = 0; i < mixed.size(); ++i) mixed[i] ^= subkey[i];
  Bits<32> substituted{};
  for (std::size_t box = 0; box < des::kSBoxes.size(); ++box) {
    const auto group = std::span(mixed).subspan(box * kSBoxInputBits, kSBoxInputBits);
    // The outer bits choose the row, the middle four the column.
    const unsigned row = group[0] << 1 | group[5];
    const unsigned column = group[1] << 3 | group[2] << 2 | group[3] << 1 | group[4];
    const std::uint8_t value = des::kSBoxes[box][row * 16 + column];
    for (std::size_t bit = 0; bit < kSBoxOutputBits; ++bit) {
      substituted[box * kSBoxOutputBits + bit] = (value >> (3 - bit)) & 1;
    }
  }
  return permute(substituted, des::kP);
}

}  // namespace

void des_block_bitwise(std::span<const std::uint8_t, 8> key, std::span<const std::uint8_t, 8> data,
                       std::span<std::uint8_t, 8> result, std::int16_t mode) {
  const std::array<Bits<48>, kRounds> subkeys = key_schedule(key);
  auto [left, right] = split(permute(to_bits(data), des::kIp));
  for (std::size_t round = 0; round < kRounds; ++round) {
    const Bits<48>& subkey = mode != 0 ? subkeys[round] : subkeys[kRounds - 1 - round];
    const Bits<32> f = cipher_function(right, subkey);
    Bits<32> next{};
    for (std::size_t i = 0; i < next.size(); ++i) next[i] = left[i] ^ f[i];
    left = right;
    right = next;
  }
  // The last round's halves go out exchanged: R16 then L16.
  to_bytes(permute(join(right, left), des::kIpInverse), result);
}

}  // namespace tq::bench
