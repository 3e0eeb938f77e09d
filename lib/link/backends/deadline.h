// The Windows time-out model (PortTimeouts) as deadlines on a monotonic
// clock of milliseconds, for the ports that keep time themselves: the POSIX
// serial port on poll(), the network port on its stream's clock, and the
// system waits beneath them. A Windows COM port has the model built in.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "link/serial_port.h"

namespace tq {

// The longest single wait handed to the system: a far deadline is reached
// in several, so that it cannot overflow poll()'s int of milliseconds or
// select()'s time value.
inline constexpr std::uint64_t kLongestWaitMs = 60000;

// When a write of `count` bytes begun at `now` gives up.
constexpr std::uint64_t write_deadline(std::uint64_t now, const PortTimeouts& timeouts,
                                       std::size_t count) {
  return now + std::uint64_t{timeouts.write_per_byte_ms} * count + timeouts.write_constant_ms;
}

// The deadlines of one read of `count` bytes begun at `start`: the total
// time-out, and once bytes have come, the interval after the last of them.
class ReadDeadline {
 public:
  ReadDeadline(std::uint64_t start, const PortTimeouts& timeouts, std::size_t count)
      : total_(start + std::uint64_t{timeouts.read_per_byte_ms} * count +
               timeouts.read_constant_ms),
        interval_(timeouts.read_interval_ms),
        last_byte_(start) {}

  // The deadline of the next wait; `bytes_came` once the read holds any.
  std::uint64_t next(bool bytes_came) const {
    return bytes_came ? std::min(total_, last_byte_ + interval_) : total_;
  }
  void byte_came(std::uint64_t now) { last_byte_ = now; }

 private:
  std::uint64_t total_;
  std::uint64_t interval_;
  std::uint64_t last_byte_;
};

// The next system wait toward `deadline`: 0 once it has come, so that a
// deadline that has passed is a time-out without a wait (never a difference
// that wraps around to an endless one), and at most kLongestWaitMs.
constexpr std::uint64_t next_wait_ms(std::uint64_t deadline, std::uint64_t now) {
  return now >= deadline ? 0 : std::min(deadline - now, kLongestWaitMs);
}

}  // namespace tq
