#include "link/backends/posix/posix_serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>

#ifdef __linux__
#include <sys/sysmacros.h>
#endif

#include "link/backends/deadline.h"
#include "link/backends/posix/posix_line_settings.h"
#include "link/backends/posix/posix_wait.h"

namespace tq::posix {
namespace {

// A pseudo-terminal hands what is written straight to the other end: it has
// no transmitter whose queue a drain would wait for. Linux gives the slave
// ends device majors 136 to 143.
bool is_pseudo_terminal(int fd) {
#ifdef __linux__
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) return false;
  const unsigned int device_major = major(info.st_rdev);
  return device_major >= 136 && device_major <= 143;
#else
  (void)fd;
  return false;
#endif
}

}  // namespace

PosixSerialPort::~PosixSerialPort() {
  if (fd_ >= 0) ::close(fd_);
}

void PosixSerialPort::keep_error() {
  error_ = errno != 0 ? errno : EIO;
}

bool PosixSerialPort::open(const char* path, OpenError& error) {
  error = OpenError::failed;
  // Non-blocking, so a port without carrier does not hang the opening; every
  // transfer waits in poll() instead. O_CLOEXEC keeps the lock out of children.
  const int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == EBUSY) error = OpenError::in_use;
    return false;
  }
  // TIOCEXCL keeps other users out but not root; the lock refuses every
  // second opening, also one from this same process. TIOCEXCL's result is
  // not needed: a device that cannot take it (a FIFO in a test) is still
  // held by the lock.
  (void)ioctl(fd, TIOCEXCL);
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // What a second opening of a device in use gives; the lock's own
    // EWOULDBLOCK would read as "try again".
    if (errno == EWOULDBLOCK) {
      error = OpenError::in_use;
      errno = EBUSY;
    }
    const int reason = errno;
    ::close(fd);
    errno = reason;
    return false;
  }
  fd_ = fd;
  has_transmitter_ = !is_pseudo_terminal(fd);
  error = OpenError::none;
  return true;
}

void PosixSerialPort::set_buffer_sizes(std::size_t, std::size_t) {
  // The tty layer sizes its own buffers; there is nothing to set.
}

void PosixSerialPort::set_timeouts(const PortTimeouts& timeouts) {
  timeouts_ = timeouts;
}

bool PosixSerialPort::read_settings(LineSettings& settings) {
  errno = 0;
  if (read_line_settings(fd_, settings)) return true;
  keep_error();
  return false;
}

bool PosixSerialPort::apply_settings(const LineSettings& settings) {
  // Bytes written before the change leave under the settings they were
  // written under.
  if (!sent_all()) return false;
  errno = 0;
  if (apply_line_settings(fd_, settings)) return true;
  keep_error();
  return false;
}

void PosixSerialPort::purge() {
  // Let our own last byte (the DLE that accepted an answer) go out first, so
  // that only stale input is thrown away. Neither result is needed: a port
  // that cannot drain or flush fails the transfer that follows, which says so.
  (void)send_pending();
  if (has_transmitter_) (void)tcdrain(fd_);
  (void)tcflush(fd_, TCIOFLUSH);
  input_at_ = input_end_ = 0;
  more_waiting_ = false;
}

std::size_t PosixSerialPort::take_buffered(std::span<std::uint8_t> dest) {
  const std::size_t count = std::min(dest.size(), input_end_ - input_at_);
  std::copy_n(input_.begin() + static_cast<std::ptrdiff_t>(input_at_), count, dest.begin());
  input_at_ += count;
  return count;
}

std::int32_t PosixSerialPort::read(std::span<std::uint8_t> dest) {
  // What was gathered goes out before anything is awaited: the answer to it
  // is what this read is for.
  if (!sent_all()) return -1;
  ReadDeadline deadlines(monotonic_ms(), timeouts_, dest.size());
  std::size_t got = take_buffered(dest);
  while (got < dest.size()) {
    const std::uint64_t deadline = deadlines.next(got > 0);
    // Nothing was left over by the last read, so nothing can be there before
    // the line brings it: wait for it rather than try a read that would fail.
    // At a deadline that has passed, one read still takes what is there.
    if (!more_waiting_ && monotonic_ms() < deadline) {
      const int ready = wait_ready(fd_, POLLIN, deadline);
      if (ready < 0) {
        keep_error();
        return -1;
      }
      if (ready == 0) break;
    }
    const ssize_t moved = ::read(fd_, input_.data(), input_.size());
    if (moved > 0) {
      input_at_ = 0;
      input_end_ = static_cast<std::size_t>(moved);
      more_waiting_ = input_end_ == input_.size();
      got += take_buffered(dest.subspan(got));
      if (got < dest.size()) deadlines.byte_came(monotonic_ms());
      continue;
    }
    // A hang-up (the other end of a pseudo-terminal went away) reads as 0
    // at end of file, or fails with EIO.
    if (moved == 0) {
      error_ = EIO;
      return -1;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) {
      keep_error();
      return -1;
    }
    more_waiting_ = false;
    if (monotonic_ms() >= deadline) break;
  }
  return static_cast<std::int32_t>(got);
}

std::int32_t PosixSerialPort::write_direct(std::span<const std::uint8_t> bytes) {
  const std::uint64_t deadline = write_deadline(monotonic_ms(), timeouts_, bytes.size());
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t moved = ::write(fd_, bytes.data() + sent, bytes.size() - sent);
    if (moved > 0) {
      sent += static_cast<std::size_t>(moved);
      continue;
    }
    if (moved < 0 && errno == EINTR) continue;
    if (moved < 0 && errno != EAGAIN) {
      keep_error();
      return -1;
    }
    const int ready = wait_ready(fd_, POLLOUT, deadline);
    if (ready < 0) {
      keep_error();
      return -1;
    }
    if (ready == 0) break;
  }
  return static_cast<std::int32_t>(bytes.size() - sent);
}

bool PosixSerialPort::close() {
  // The link ends every run it writes; this is for a caller that did not.
  (void)send_pending();
  const int fd = fd_;
  fd_ = -1;
  if (fd < 0) {
    error_ = EBADF;
    return false;
  }
  if (::close(fd) == 0) return true;
  keep_error();
  return false;
}

}  // namespace tq::posix
