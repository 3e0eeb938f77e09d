// The contact slot's framing state, one copy for every open device (it lives
// in the link state, under the one lock): a reset through any handle decides
// the framing, and every T=1 exchange through any handle moves the one
// sequence bit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame_link.h"

namespace tq {

// The reader carries a length byte ahead of the bytes it moves to or from the
// card, so one frame holds at most 251 of them: an ATR, a command or an answer.
inline constexpr std::size_t kMaxCardBytes = kMaxFrameData - 1;

// Back to raw exchanges at N(S) = 0, as at load.
inline void reset_cpu_slot(LinkState& state) {
  state.cpu_protocol_t1 = 0;
  state.cpu_block_number = 0x00;
}

}  // namespace tq
