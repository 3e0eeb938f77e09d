// Block access shared by the trailer and value-block families: the bodies of
// tq_read, tq_write and tq_write_hex on buffers of known size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "link/session.h"

namespace tq {

inline constexpr std::size_t kBlockSize = 16;
inline constexpr std::size_t kUnitSize = 64;

using Block = std::array<std::uint8_t, kBlockSize>;
using BlockOut = std::span<std::uint8_t, kBlockSize>;
using BlockIn = std::span<const std::uint8_t, kBlockSize>;

// Reads one block; data is written only on 0, and an answer of another
// length than 16 bytes is refused with -16.
std::int16_t read_card_block(Session& session, std::uint8_t block, BlockOut data);
std::int16_t write_card_block(Session& session, std::uint8_t block, BlockIn data);
// Writes the block that the first 32 characters of text spell in hex; -48
// and nothing sent when one of them is not a hex digit.
std::int16_t write_card_block_hex(Session& session, std::uint8_t block, const char* text);

}  // namespace tq
