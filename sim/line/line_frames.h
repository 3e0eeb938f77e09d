// Frames as the reader puts them on the line: the answer frame (sequence,
// status, length, data, XOR check byte) and DLE stuffing.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "reader/command_table.h"

namespace tq::sim {

// The unstuffed answer frame, sequence byte through check byte. Data beyond
// the 252 bytes a frame holds are cut off; no handler answers that much.
std::vector<std::uint8_t> answer_frame(std::uint8_t sequence, const Answer& answer);

// XOR of all bytes; 0 over a whole frame with its check byte.
std::uint8_t xor_of(std::span<const std::uint8_t> bytes);

// Appends the bytes with every 0x10 doubled.
void append_stuffed(std::vector<std::uint8_t>& line, std::span<const std::uint8_t> bytes);

}  // namespace tq::sim
