// Multi-byte numbers on the link and on the card: least significant byte first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tq {

inline void put_le16(std::span<std::uint8_t, 2> out, std::uint16_t value) {
  out[0] = static_cast<std::uint8_t>(value);
  out[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void put_le32(std::span<std::uint8_t, 4> out, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline std::uint16_t le16(std::span<const std::uint8_t, 2> in) {
  return static_cast<std::uint16_t>(in[0] | in[1] << 8);
}

inline std::uint32_t le32(std::span<const std::uint8_t, 4> in) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) value = value << 8 | in[i];
  return value;
}

}  // namespace tq
