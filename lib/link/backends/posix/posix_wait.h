// The POSIX backends' clock and their one way of waiting for a descriptor,
// shared by the serial ports and the network port's sockets.
#pragma once

#include <cstdint>

namespace tq::posix {

// Milliseconds of CLOCK_MONOTONIC.
std::uint64_t monotonic_ms();

// poll() on one descriptor until the deadline (by monotonic_ms): 1 ready, 0
// time-out, -1 failure with the reason in errno. A deadline that has passed
// is a time-out without a look, so a peer that never stops sending cannot
// hold a caller past its deadline.
int wait_ready(int fd, short events, std::uint64_t deadline);

}  // namespace tq::posix
