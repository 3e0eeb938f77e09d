/*
 * Reads the monotonic clock in milliseconds and waits on a descriptor against an absolute deadline
 * of that clock, so that interrupted waits do not add up.
 */
#include "link/backends/posix/posix_wait.h"

#include <poll.h>
#include <time.h>

#include <cerrno>

#include "link/backends/deadline.h"

namespace tq::posix {

std::uint64_t monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
         static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

int wait_ready(int fd, short events, std::uint64_t deadline) {
  for (;;) {
    const std::uint64_t wait_ms = next_wait_ms(deadline, monotonic_ms());
    if (wait_ms == 0) return 0;
    pollfd watch{fd, events, 0};
    const int ready = poll(&watch, 1, static_cast<int>(wait_ms));
    if (ready < 0 && errno == EINTR) continue;
    // A zero from poll() goes round again: the clock, not poll(), decides that time is up.
    if (ready != 0) return ready > 0 ? 1 : -1;
  }
}

}  // namespace tq::posix
