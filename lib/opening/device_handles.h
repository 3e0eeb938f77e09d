// The configuration request of the opening handshake, which other exports
// send again to recover the reader (a refused key load).
#pragma once

#include <cstdint>

#include "link/session.h"

namespace tq {

// Command 0x52 with both configuration bytes 0. -16 when sending failed in
// any way; otherwise the result of receiving the answer.
std::int16_t configure_reader(Session& session);

}  // namespace tq
