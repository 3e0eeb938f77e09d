/*
 * Stands between a host and a reader as a serial line of a given speed. The host opens a new
 * pseudo-terminal, and one thread, running carry, moves bytes between it and the reader's device,
 * holding each back until it would have arrived at that baud rate. The two directions are separate
 * Way queues, so they do not slow each other. start sets up the descriptors before the thread
 * exists, and the destructor ends the thread before closing them.
 */
#include "paced_line.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

namespace tq::bench {
namespace {

constexpr int kBitsPerByte = 10;

// Monotonic, so that setting the system clock cannot shift the arrival times already queued.
std::int64_t now_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Other speeds set the terminals to 9600; the pacing is not affected, as start works it out from
// the baud figure itself.
speed_t speed_constant(std::int32_t baud) {
  switch (baud) {
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    default:
      return B9600;
  }
}

bool make_raw(int fd, std::int32_t baud) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return false;
  cfmakeraw(&tio);
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  cfsetspeed(&tio, speed_constant(baud));
  return tcsetattr(fd, TCSANOW, &tio) == 0;
}

// One way along the line: the bytes on their way and when each has arrived.
struct Way {
  int from = -1;
  int to = -1;
  std::deque<std::pair<std::uint8_t, std::int64_t>> travelling;
  // When the last byte queued will have fully arrived; the next one cannot start before then.
  std::int64_t line_free_at = 0;

  // Takes what `from` has to send; false once it can give nothing more.
  bool take(std::int64_t now, std::int64_t byte_ns) {
    std::array<std::uint8_t, 512> bytes{};
    const ssize_t got = ::read(from, bytes.data(), bytes.size());
    // Nothing to read just now is not the end of the side, so it stays watched.
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (got <= 0) return false;
    for (ssize_t i = 0; i < got; ++i) {
      // Bytes read together are spaced out, and idle time earns no credit. With 1,041,666 ns a
      // byte, three bytes taken at 0 arrive at 1,041,666, 2,083,332 and 3,124,998; one taken at
      // 5,000,000 arrives at 6,041,666.
      line_free_at = std::max(now, line_free_at) + byte_ns;
      travelling.emplace_back(bytes[static_cast<std::size_t>(i)], line_free_at);
    }
    return true;
  }

  // Hands over, in one write, every byte that has arrived by now.
  void deliver(std::int64_t now) {
    std::vector<std::uint8_t> arrived;
    // Arrival times only rise along the queue, so the first byte not yet due ends the search.
    while (!travelling.empty() && travelling.front().second <= now) {
      arrived.push_back(travelling.front().first);
      travelling.pop_front();
    }
    std::size_t written = 0;
    while (written < arrived.size()) {
      const ssize_t n = ::write(to, arrived.data() + written, arrived.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // the other end is gone: the bytes are lost, as on a cut line
      written += static_cast<std::size_t>(n);
    }
  }
};

}  // namespace

PacedLine::~PacedLine() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    // If the wake-up cannot be sent, join would wait for ever, so the process stops here instead.
    if (::write(stop_fd_, &one, sizeof one) != sizeof one) std::abort();
    thread_.join();
  }
  for (int fd : {host_master_, host_slave_, reader_, stop_fd_}) {
    if (fd >= 0) close(fd);
  }
}

bool PacedLine::start(const std::string& reader_path, std::int32_t baud) {
  // Rounded down to whole nanoseconds: 115200 baud gives 86,805 a byte. baud must not be 0.
  byte_ns_ = static_cast<std::int64_t>(kBitsPerByte) * 1'000'000'000 / baud;
  host_master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (host_master_ < 0 || grantpt(host_master_) != 0 || unlockpt(host_master_) != 0) {
    error_ = std::string("pty: ") + std::strerror(errno);
    return false;
  }
  char name[128] = {};
  if (ptsname_r(host_master_, name, sizeof name) != 0) {
    error_ = "ptsname failed";
    return false;
  }
  path_ = name;
  // Keeping this end open here stops the master from reporting a hang-up whenever the host closes
  // the path, so a host can open it again.
  host_slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  reader_ = ::open(reader_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  stop_fd_ = eventfd(0, EFD_CLOEXEC);
  if (host_slave_ < 0 || reader_ < 0 || stop_fd_ < 0 || !make_raw(host_slave_, baud) ||
      !make_raw(reader_, baud)) {
    error_ = std::string("opening the line: ") + std::strerror(errno);
    return false;
  }
  // Started last, since carry uses the descriptors at once. After an earlier failure there is no
  // thread to join, and the destructor only closes what was opened.
  thread_ = std::thread([this] { carry(); });
  return true;
}

void PacedLine::carry() {
  Way to_reader;
  to_reader.from = host_master_;
  to_reader.to = reader_;
  Way to_host;
  to_host.from = reader_;
  to_host.to = host_master_;
  std::array<pollfd, 3> watched{pollfd{stop_fd_, POLLIN, 0}, pollfd{host_master_, POLLIN, 0},
                                pollfd{reader_, POLLIN, 0}};
  // Shares its indexes with watched: entry i takes input from the descriptor in watched[i], and
  // entry 0 is the stop signal, which has no Way.
  std::array<Way*, 3> ways{nullptr, &to_reader, &to_host};
  for (;;) {
    std::int64_t now = now_ns();
    to_reader.deliver(now);
    to_host.deliver(now);
    // Stays -1 while nothing is travelling, and ppoll then waits for input or the stop signal with
    // no time limit.
    std::int64_t next = -1;
    for (const Way* way : {&to_reader, &to_host}) {
      if (way->travelling.empty()) continue;
      const std::int64_t due = way->travelling.front().second;
      if (next < 0 || due < next) next = due;
    }
    timespec wait{};
    if (next >= 0) {
      const std::int64_t left = std::max<std::int64_t>(0, next - now);
      wait.tv_sec = static_cast<time_t>(left / 1'000'000'000);
      wait.tv_nsec = static_cast<long>(left % 1'000'000'000);
    }
    const int ready = ppoll(watched.data(), watched.size(), next >= 0 ? &wait : nullptr, nullptr);
    if (ready < 0 && errno != EINTR) return;
    // A time-out means a byte has come due; going round again delivers it.
    if (ready <= 0) continue;
    if (watched[0].revents != 0) return;
    // Read again because ppoll may have slept; the old time would make new bytes arrive too early.
    now = now_ns();
    for (std::size_t i = 1; i < watched.size(); ++i) {
      if (watched[i].revents == 0) continue;
      // A side that can give nothing more (its simulator stopped) is
      // no longer watched, rather than reported ready for ever.
      if ((watched[i].revents & POLLIN) == 0 || !ways[i]->take(now, byte_ns_)) watched[i].fd = -1;
    }
  }
}

}  // namespace tq::bench
