#include "pty_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "line_speed.h"

namespace tq::sim {
namespace {

// How long to sleep between looks at a line whose slave end is closed.
constexpr int kHangupSleepMs = 5;
constexpr int kWriteDeadlineMs = 1000;

using Clock = std::chrono::steady_clock;

int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

PtyLine::~PtyLine() {
  if (master_ >= 0) ::close(master_);
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

bool PtyLine::open(std::string& error) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) {
    error = std::string("cannot name the pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  slave_path_ = name;
  // Raw mode from the start (on a pty master this sets the line's settings),
  // so nothing is echoed or edited before the host applies its own.
  termios tio{};
  if (tcgetattr(master_, &tio) == 0) {
    cfmakeraw(&tio);
    tcsetattr(master_, TCSANOW, &tio);
  }
  const int flags = fcntl(master_, F_GETFL);
  fcntl(master_, F_SETFL, flags | O_NONBLOCK);
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd_ < 0) {
    error = std::string("cannot create an event descriptor: ") + std::strerror(errno);
    return false;
  }
  return true;
}

LineParity PtyLine::parity() const {
  termios tio{};
  if (tcgetattr(master_, &tio) != 0 || (tio.c_cflag & CMSPAR) == 0) return LineParity::none;
  return (tio.c_cflag & PARODD) != 0 ? LineParity::mark : LineParity::space;
}

int PtyLine::time_on_line_ms(std::size_t count) const {
  const int bits = parity() == LineParity::none ? kFrameBitsPlain : kFrameBitsStickParity;
  return static_cast<int>(line_time_ms(count, line_baud(master_), bits));
}

void PtyLine::wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(wake_fd_, &one, sizeof one);
}

ReadOutcome PtyLine::read_byte(int timeout_ms, LineByte& byte, bool return_on_wake) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    const int ready = ::poll(fds, 2, remaining_ms(deadline));
    if (ready < 0 && errno != EINTR) return ReadOutcome::timeout;
    if (ready > 0 && (fds[1].revents & POLLIN)) {
      std::uint64_t count = 0;
      [[maybe_unused]] const auto drained = ::read(wake_fd_, &count, sizeof count);
      if (return_on_wake) return ReadOutcome::woken;
    }
    if (ready > 0 && fds[0].revents != 0) {
      std::uint8_t value = 0;
      if ((fds[0].revents & POLLIN) && ::read(master_, &value, 1) == 1) {
        byte = LineByte{value, parity()};
        return ReadOutcome::byte;
      }
      // Nobody holds the slave end (EIO, POLLHUP): wait a little rather than
      // spin, but stay wakeable.
      pollfd wake{wake_fd_, POLLIN, 0};
      ::poll(&wake, 1, std::min(kHangupSleepMs, remaining_ms(deadline)));
    }
    if (remaining_ms(deadline) == 0) return ReadOutcome::timeout;
  }
}

bool PtyLine::write(std::span<const std::uint8_t> bytes) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(kWriteDeadlineMs);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
      continue;
    }
    if (put < 0 && errno != EAGAIN && errno != EINTR) return false;
    if (remaining_ms(deadline) == 0) return false;
    pollfd out{master_, POLLOUT, 0};
    ::poll(&out, 1, std::min(kHangupSleepMs, remaining_ms(deadline)));
  }
  return true;
}

}  // namespace tq::sim
