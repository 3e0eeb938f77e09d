// Small helpers the command handlers share: answers, and little-endian
// numbers as the link carries them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "cards/status_bytes.h"
#include "reader/command_table.h"

namespace tq::sim {

inline Answer ok(std::vector<std::uint8_t> data = {}) {
  return Answer{status::kOk, std::move(data), {}};
}
inline Answer refused(std::uint8_t status) {
  return Answer{status, {}, {}};
}
// An answer without data whose status may be 0 or not.
inline Answer status_only(std::uint8_t status) {
  return Answer{status, {}, {}};
}

inline std::uint32_t le32(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

inline void append_le32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace tq::sim
