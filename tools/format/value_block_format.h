// The Mifare Classic value block: a 32-bit value kept three times (plain,
// inverted, plain) and an address byte kept four times (plain, inverted,
// plain, inverted).
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace tqtool {

using Block = std::array<std::uint8_t, 16>;

struct ValueCheck {
  const char* what;  // "bytes 0-3 equal bytes 8-11", ...
  bool passed;
};

struct ValueDecoding {
  std::int32_t value = 0;    // bytes 0-3, least significant first
  std::uint8_t address = 0;  // byte 12
  std::array<ValueCheck, 5> checks{};
  bool valid() const;
  // The library's reading of a value block compares only the two plain value
  // copies and the two plain and two inverted address copies with each other;
  // true when that reading accepts the block.
  bool library_accepts() const;
};

ValueDecoding decode_value_block(std::span<const std::uint8_t, 16> block);

// The block that holds `value` with the given address byte.
Block build_value_block(std::int32_t value, std::uint8_t address);

}  // namespace tqtool
