/*
 * Converts between numbers and the two redundant value layouts on a card. Each parser returns a
 * value only when all the copies and complements agree, and each writer produces what its parser
 * accepts.
 */
#include "cards/value_block.h"

namespace tq::sim {
namespace {

std::uint32_t le32(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace

// Value 5 with address 4 is 05 00 00 00 FA FF FF FF 05 00 00 00 04 FB 04 FB; one differing bit
// anywhere gives nothing.
std::optional<ValueBlock> parse_value_block(std::span<const std::uint8_t, 16> block) {
  const std::uint32_t value = le32(block.subspan(0, 4));
  if (le32(block.subspan(4, 4)) != ~value || le32(block.subspan(8, 4)) != value) {
    return std::nullopt;
  }
  const std::uint8_t address = block[12];
  const auto inverted = static_cast<std::uint8_t>(~address);
  if (block[13] != inverted || block[14] != address || block[15] != inverted) return std::nullopt;
  return ValueBlock{value, address};
}

Block make_value_block(std::uint32_t value, std::uint8_t address) {
  Block block{};
  for (int i = 0; i < 4; ++i) {
    const auto byte = static_cast<std::uint8_t>(value >> (8 * i));
    block[static_cast<std::size_t>(i)] = byte;
    block[static_cast<std::size_t>(i + 4)] = static_cast<std::uint8_t>(~byte);
    block[static_cast<std::size_t>(i + 8)] = byte;
  }
  block[12] = address;
  block[13] = static_cast<std::uint8_t>(~address);
  block[14] = address;
  block[15] = static_cast<std::uint8_t>(~address);
  return block;
}

std::optional<std::uint16_t> parse_value_record(std::span<const std::uint8_t, 4> record) {
  // The cast matters: ~ works on int, so without it ~0x2C would be negative and never equal the
  // stored byte 0xD3.
  if (record[2] != static_cast<std::uint8_t>(~record[0]) ||
      record[3] != static_cast<std::uint8_t>(~record[1])) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(record[0] | record[1] << 8);
}

void store_value_record(std::uint16_t value, std::span<std::uint8_t, 4> record) {
  record[0] = static_cast<std::uint8_t>(value);
  record[1] = static_cast<std::uint8_t>(value >> 8);
  // The complements are taken from the bytes just stored, so the low and high byte must be written
  // first.
  record[2] = static_cast<std::uint8_t>(~record[0]);
  record[3] = static_cast<std::uint8_t>(~record[1]);
}

}  // namespace tq::sim
