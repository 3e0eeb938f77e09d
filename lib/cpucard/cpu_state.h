// The contact slot's framing state lives with each device's line (device.h):
// a reset through a handle decides that device's framing, and its T=1
// exchanges move that device's sequence bits only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "link/device.h"
#include "link/frame/frame_link.h"

namespace tq {

// The reader carries a length byte ahead of the bytes it moves to or from the
// card, so one frame holds at most 251 of them: an ATR, a command or an answer.
inline constexpr std::size_t kMaxCardBytes = kMaxFrameData - 1;

// Back to raw exchanges at N(S) = 0, as at load.
inline void reset_cpu_slot(ContactCard& card) {
  card = ContactCard{};
}

}  // namespace tq
