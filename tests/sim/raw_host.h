// A host made by hand on the slave end of the simulator's pty: a raw
// terminal at a given rate and parity, set up with termios2 (the only way to
// name a rate such as 28800 baud), that writes and reads bytes as given.
// termios2 comes from <asm/termbits.h>, which cannot share a file with
// <termios.h>.
#pragma once

#include <asm/termbits.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tq::sim {

using Bytes = std::vector<std::uint8_t>;

// The slave end of a pty in raw mode at a given rate and parity.
class RawHost {
 public:
  RawHost(const std::string& path, std::uint32_t baud, tcflag_t parity = 0) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    ready_ = fd_ >= 0 && set_line(baud, parity);
  }
  ~RawHost() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawHost(const RawHost&) = delete;
  RawHost& operator=(const RawHost&) = delete;

  bool ready() const { return ready_; }
  int fd() const { return fd_; }

  // Raw mode at baud with parity: 0, or PARENB | CMSPAR with PARODD for mark
  // and without it for space.
  bool set_line(std::uint32_t baud, tcflag_t parity) {
    termios2 tio{};
    if (ioctl(fd_, TCGETS2, &tio) != 0) return false;
    tio.c_iflag = 0;
    tio.c_oflag = 0;
    tio.c_lflag = 0;
    tio.c_cflag = BOTHER | (BOTHER << IBSHIFT) | CS8 | CREAD | CLOCAL | parity;
    tio.c_ispeed = baud;
    tio.c_ospeed = baud;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    return ioctl(fd_, TCSETS2, &tio) == 0;
  }

  void send(const Bytes& bytes) {
    ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Up to count bytes, waiting at most timeout_ms for each.
  Bytes receive(std::size_t count, int timeout_ms = 1000) {
    Bytes bytes;
    while (bytes.size() < count) {
      pollfd watch{fd_, POLLIN, 0};
      if (::poll(&watch, 1, timeout_ms) <= 0) break;
      std::uint8_t buffer[2048];
      const ssize_t got = ::read(fd_, buffer, std::min(sizeof buffer, count - bytes.size()));
      if (got <= 0) break;
      bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
  }

 private:
  int fd_ = -1;
  bool ready_ = false;
};

}  // namespace tq::sim
