// The Mifare Classic value block: a 32-bit value kept three times (plain,
// inverted, plain) and an address byte kept four times (plain, inverted,
// plain, inverted).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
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

// The value after adding or subtracting `amount`, or nothing when the result
// leaves the signed 32-bit range of a value block (the card would wrap it).
enum class ValueChange : std::uint8_t { kAdd, kSubtract };
std::optional<std::int32_t> changed_value(std::int32_t value, ValueChange change,
                                          std::uint32_t amount);

// The 16-bit value format of the cards whose type word is 16: two records
// at the start of block 4, each a 16-bit value (least significant byte
// first) and its complement. The first valid record holds the value.
struct ValueRecord {
  std::uint16_t value = 0;
  int record = 0;  // 1 or 2
};
std::optional<ValueRecord> decode_value_records(std::span<const std::uint8_t, 16> block);

}  // namespace tqtool
