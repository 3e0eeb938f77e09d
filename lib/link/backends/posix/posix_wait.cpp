#include "posix_wait.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

namespace tq::posix {
namespace {

// Never more than this per poll(), so that a far deadline cannot overflow
// its int of milliseconds.
constexpr std::uint64_t kLongestWaitMs = 60000;

}  // namespace

std::uint64_t monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
         static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

int wait_ready(int fd, short events, std::uint64_t deadline) {
  for (;;) {
    const std::uint64_t now = monotonic_ms();
    if (now >= deadline) return 0;
    pollfd watch{fd, events, 0};
    const int ready = poll(&watch, 1, static_cast<int>(std::min(deadline - now, kLongestWaitMs)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready != 0) return ready > 0 ? 1 : -1;
  }
}

}  // namespace tq::posix
