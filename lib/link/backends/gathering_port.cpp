/*
 * Collects small writes in one buffer and passes them to write_direct() once the next write would
 * overflow it or send_pending() is called.
 */
#include "link/backends/gathering_port.h"

#include <algorithm>
#include <utility>

namespace tq {

std::int32_t GatheringPort::write(std::span<const std::uint8_t> src) {
  if (run_size_ + src.size() > run_.size()) {
    if (!sent_all()) return -1;
    if (src.size() > run_.size()) {
      const std::int32_t left = write_direct(src);
      if (left < 0) return -1;
      // The leftover count can include output of the port's own and so exceed the block: with 1600
      // left for a 1500-byte block, the clamp reports 0 taken instead of wrapping.
      return static_cast<std::int32_t>(src.size() -
                                       std::min(src.size(), static_cast<std::size_t>(left)));
    }
  }
  std::copy(src.begin(), src.end(), run_.begin() + static_cast<std::ptrdiff_t>(run_size_));
  run_size_ += src.size();
  return static_cast<std::int32_t>(src.size());
}

std::int32_t GatheringPort::send_pending() {
  const std::span<const std::uint8_t> run = take_run();
  if (run.empty() && !holds_output()) return 0;
  return write_direct(run);
}

bool GatheringPort::sent_all() {
  const std::int32_t left = send_pending();
  if (left > 0) keep_timed_out();
  return left == 0;
}

std::span<const std::uint8_t> GatheringPort::take_run() {
  return {run_.data(), std::exchange(run_size_, 0)};
}

}  // namespace tq
