// The hex text the library's hex exports must give for bytes, written out
// here (upper-case digits, two a byte) rather than taken from its codec.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tq::testing {

inline std::string hex_of(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

}  // namespace tq::testing
