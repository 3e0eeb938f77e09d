#include "minimal_host.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <vector>

namespace tq::bench {
namespace {

// The link's control bytes and the block read command, written out here so
// the baseline stands on its own.
constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEtx = 0x03;
constexpr std::uint8_t kDle = 0x10;
constexpr std::uint8_t kRead = 0x46;

}  // namespace

MinimalHost::~MinimalHost() {
  if (fd_ >= 0) close(fd_);
}

bool MinimalHost::open(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) return false;
  termios tio{};
  if (tcgetattr(fd_, &tio) != 0) return false;
  cfmakeraw(&tio);
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  cfsetspeed(&tio, B115200);
  return tcsetattr(fd_, TCSANOW, &tio) == 0;
}

bool MinimalHost::put(std::uint8_t byte) {
  return ::write(fd_, &byte, 1) == 1;
}

int MinimalHost::get() {
  std::uint8_t byte = 0;
  return ::read(fd_, &byte, 1) == 1 ? byte : -1;
}

bool MinimalHost::read_block(std::uint8_t block, std::array<std::uint8_t, 16>& data) {
  tcflush(fd_, TCIOFLUSH);
  const std::uint8_t frame[] = {sequence_, kRead, 1, block,
                                static_cast<std::uint8_t>(sequence_ ^ kRead ^ 1 ^ block)};
  ++sequence_;
  if (!put(kStx) || get() != kDle) return false;
  for (std::uint8_t byte : frame) {
    if (!put(byte)) return false;
    if (byte == kDle && !put(kDle)) return false;
  }
  if (!put(kDle) || !put(kEtx) || get() != kDle) return false;
  if (get() != kStx || !put(kDle)) return false;

  std::vector<std::uint8_t> answer;  // sequence, status, length, data, check
  for (;;) {
    int byte = get();
    if (byte < 0) return false;
    if (byte == kDle) {
      byte = get();
      if (byte == kEtx) break;
      if (byte != kDle) return false;
    }
    answer.push_back(static_cast<std::uint8_t>(byte));
  }
  if (!put(kDle)) return false;
  std::uint8_t check = 0;
  for (std::uint8_t byte : answer) check ^= byte;
  if (check != 0 || answer.size() != 3 + 16 + 1 || answer[1] != 0) return false;
  std::copy(answer.begin() + 3, answer.begin() + 19, data.begin());
  return true;
}

}  // namespace tq::bench
