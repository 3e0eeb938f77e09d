// Single DES on one 8-byte block (FIPS 46-3), electronic-codebook fashion: no
// chaining, no padding, nothing kept between calls.
#pragma once

#include <cstdint>
#include <span>

namespace tq {

// Encrypts data under key when mode is non-zero, decrypts when it is 0. The
// lowest bit of each key byte is a parity bit the key schedule never uses.
void des_block(std::span<const std::uint8_t, 8> key, std::span<const std::uint8_t, 8> data,
               std::span<std::uint8_t, 8> result, std::int16_t mode);

}  // namespace tq
