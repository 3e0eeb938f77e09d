#include "link/watched_port.h"

namespace tq {

int WatchedPort::port_failure() const {
  // A port that cannot say why (a closed handle) failed at the line all
  // the same.
  const int code = port_->system_error();
  return code != 0 ? code : EIO;
}

bool WatchedPort::settled(bool done) {
  if (!done) failure_ = port_failure();
  return done;
}

std::int32_t WatchedPort::moved(std::int32_t count, std::size_t asked) {
  if (count < 0) {
    failure_ = port_failure();
  } else if (static_cast<std::size_t>(count) < asked) {
    failure_ = platform().timed_out_error();
  } else {
    failure_ = 0;
  }
  return count;
}

std::int32_t WatchedPort::send_pending() {
  const std::int32_t left = port_->send_pending();
  if (left < 0) {
    failure_ = port_failure();
  } else if (left > 0) {
    failure_ = platform().timed_out_error();
  }
  return left;
}

}  // namespace tq
