#include "line/pty_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "line/line_speed.h"

namespace tq::sim {
namespace {

constexpr int kWriteDeadlineMs = 1000;
// Only if the master saw a hang-up after all (the held slave end lost): how
// long to sleep between looks rather than spin.
constexpr int kHangupSleepMs = 5;

using Clock = std::chrono::steady_clock;

int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

PtyLine::~PtyLine() {
  // The master first: a host still holding its end then reads a hang-up.
  for (const int fd : {master_, slave_, wake_fd_, openings_fd_, epoll_fd_}) {
    if (fd >= 0) ::close(fd);
  }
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
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave_ < 0) {
    error = std::string("cannot hold the pseudo-terminal's other end: ") + std::strerror(errno);
    return false;
  }
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd_ < 0) {
    error = std::string("cannot create an event descriptor: ") + std::strerror(errno);
    return false;
  }
  // Our own opening above comes before the watch and is not counted. Without
  // a watch (the system's limit on them reached) the line serves as well;
  // only an exclusive use a host asked for then outlives it.
  openings_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (openings_fd_ >= 0 && inotify_add_watch(openings_fd_, name, IN_OPEN | IN_CLOSE) < 0) {
    ::close(openings_fd_);
    openings_fd_ = -1;
  }
  // One set of descriptors to wait on, made once rather than at every wait.
  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  for (const int fd : {master_, wake_fd_, openings_fd_}) {
    epoll_event watch{};
    watch.events = EPOLLIN;
    watch.data.fd = fd;
    if (fd >= 0 && (epoll_fd_ < 0 || epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &watch) != 0)) {
      error = std::string("cannot wait on the pseudo-terminal: ") + std::strerror(errno);
      return false;
    }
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

bool PtyLine::fill() {
  const ssize_t got = ::read(master_, buffer_.data(), buffer_.size());
  if (got <= 0) return false;
  // Read after the bytes: the host switches parity only once the reader has
  // answered what it sent, so this is the parity all of them were sent with.
  buffer_parity_ = parity();
  next_ = 0;
  end_ = static_cast<std::size_t>(got);
  ++reads_;
  return true;
}

void PtyLine::follow_openings() {
  alignas(inotify_event) char events[1024];
  const ssize_t got = ::read(openings_fd_, events, sizeof events);
  for (ssize_t at = 0; at < got;) {
    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    if ((event->mask & IN_OPEN) != 0) {
      ++hosts_;
    } else if ((event->mask & IN_CLOSE) != 0 && hosts_ > 0 && --hosts_ == 0) {
      // The flag belongs to the terminal, not to the host's descriptor.
      (void)ioctl(slave_, TIOCNXCL);
    }
  }
}

ReadOutcome PtyLine::read_byte(int timeout_ms, LineByte& byte, bool return_on_wake) {
  if (buffered_byte(byte)) return ReadOutcome::byte;
  const bool forever = timeout_ms < 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : timeout_ms);
  // Wait first, read after: the reader reads the moment the host's bytes
  // arrive, so when it asks for more the host has usually not sent them yet.
  for (;;) {
    epoll_event events[3];
    const int ready = epoll_wait(epoll_fd_, events, 3, forever ? -1 : remaining_ms(deadline));
    wakeups_.fetch_add(1, std::memory_order_relaxed);
    if (ready < 0 && errno != EINTR) return ReadOutcome::timeout;
    std::uint32_t line_events = 0;
    bool woken = false;
    for (int i = 0; i < ready; ++i) {
      if (events[i].data.fd == master_) line_events = events[i].events;
      if (events[i].data.fd == wake_fd_) woken = true;
      if (events[i].data.fd == openings_fd_) follow_openings();
    }
    if (woken) {
      std::uint64_t count = 0;
      [[maybe_unused]] const auto drained = ::read(wake_fd_, &count, sizeof count);
      if (return_on_wake) return ReadOutcome::woken;
    }
    if (line_events != 0) {
      if ((line_events & EPOLLIN) != 0 && fill() && buffered_byte(byte)) return ReadOutcome::byte;
      // A hang-up (EIO, POLLHUP), which the held slave end should prevent:
      // wait a little rather than spin, but stay wakeable.
      pollfd wake{wake_fd_, POLLIN, 0};
      ::poll(&wake, 1, forever ? kHangupSleepMs : std::min(kHangupSleepMs, remaining_ms(deadline)));
    }
    if (!forever && remaining_ms(deadline) == 0) return ReadOutcome::timeout;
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
    // The host's end is full: it has not read for a while.
    pollfd out{master_, POLLOUT, 0};
    if (::poll(&out, 1, remaining_ms(deadline)) > 0 && (out.revents & POLLOUT) == 0) return false;
  }
  return true;
}

}  // namespace tq::sim
