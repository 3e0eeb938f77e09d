// What `decode trailer` and `decode value` print: the readable report and its
// --json form, from the decoders alone (no reader needed).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "format/access_bits.h"
#include "format/card_layout.h"
#include "format/json_value.h"
#include "format/value_block_format.h"

namespace tqtool {

// A sector trailer, or just its access bytes (and user byte).
struct TrailerParts {
  std::optional<Key> key_a;
  AccessBytes access{};
  std::optional<std::uint8_t> user_byte;
  std::optional<Key> key_b;
};

// 3 bytes (access), 4 bytes (access and user byte) or 16 bytes (a whole
// trailer); nothing for any other length.
std::optional<TrailerParts> trailer_parts(std::span<const std::uint8_t> bytes);

std::string trailer_report(const TrailerParts& parts);
Json trailer_json(const TrailerParts& parts);

std::string value_report(std::span<const std::uint8_t, 16> block);
Json value_json(std::span<const std::uint8_t, 16> block);

}  // namespace tqtool
