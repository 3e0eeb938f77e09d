// The Mifare Classic value block: value, its complement, the value again,
// then the address byte, its complement, the address, its complement.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "cards/mifare_card.h"

namespace tq::sim {

struct ValueBlock {
  std::uint32_t value;
  std::uint8_t address;
};

// The value and address of a block in that format, or nothing.
std::optional<ValueBlock> parse_value_block(std::span<const std::uint8_t, 16> block);
Block make_value_block(std::uint32_t value, std::uint8_t address);

// A record of the 16-bit format: value low, high, then their complements.
std::optional<std::uint16_t> parse_value_record(std::span<const std::uint8_t, 4> record);
void store_value_record(std::uint16_t value, std::span<std::uint8_t, 4> record);

}  // namespace tq::sim
