// Process-wide state of the contact slot, one copy for every open device: a
// reset through any handle decides the framing, and every T=1 exchange through
// any handle moves the one sequence bit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame_link.h"

namespace tq {

// The reader carries a length byte ahead of the bytes it moves to or from the
// card, so one frame holds at most 251 of them: an ATR, a command or an answer.
inline constexpr std::size_t kMaxCardBytes = kMaxFrameData - 1;

// 1 when the ATR of the last reset announced T=1 as its first protocol.
extern std::uint8_t cpu_protocol_t1;
// N(S) of the next T=1 information block, as its PCB value: 0x00 or 0x40.
extern std::uint8_t cpu_block_number;

// Back to the values at load: raw exchanges, N(S) = 0. For tests.
void reset_cpu_state();

}  // namespace tq
