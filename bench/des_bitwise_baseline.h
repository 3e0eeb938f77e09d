// The bit-by-bit DES engine the library used before its lookup tables, and
// tqdeshex built on it, for the benchmark's "before" figure.
#pragma once

#include <cstdint>
#include <span>

namespace tq::bench {

void des_block_bitwise(std::span<const std::uint8_t, 8> key, std::span<const std::uint8_t, 8> data,
                       std::span<std::uint8_t, 8> result, std::int16_t mode);

}  // namespace tq::bench
