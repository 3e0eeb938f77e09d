/*
 * Makes block reads over a descriptor that is either a serial device or a TCP socket. One of the
 * open calls must succeed first; read_block then runs the whole handshake through put and get, and
 * gives up at the first byte that does not fit. The form chosen at construction changes only how
 * bytes are grouped into system calls, not which bytes are sent.
 */
#include "minimal_host.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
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

bool MinimalHost::open_device(const std::string& path) {
  // A later failure here leaves the descriptor in fd_, and the destructor closes it.
  fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) return false;
  is_device_ = true;
  termios tio{};
  if (tcgetattr(fd_, &tio) != 0) return false;
  cfmakeraw(&tio);
  // A read returns as soon as one byte is there and otherwise blocks without limit.
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  cfsetspeed(&tio, B115200);
  return tcsetattr(fd_, TCSANOW, &tio) == 0;
}

bool MinimalHost::open_tcp(int port) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return false;
  // Without this, a one-byte write could be held back until the previous one is acknowledged, and
  // the delay would be counted in the exchange.
  const int on = 1;
  return setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
}

bool MinimalHost::put(const std::uint8_t* bytes, std::size_t count) {
  return ::write(fd_, bytes, count) == static_cast<ssize_t>(count);
}

// Returns the next byte as 0 to 255, or -1 on end of input or error, which matches no control
// byte, so callers' comparisons fail on it. The descriptor is read only when the buffer is used
// up.
int MinimalHost::get() {
  if (input_at_ == input_end_) {
    const std::size_t want = form_ == HostForm::byte_per_call ? 1 : input_.size();
    const ssize_t got = ::read(fd_, input_.data(), want);
    if (got <= 0) return -1;
    input_at_ = 0;
    input_end_ = static_cast<std::size_t>(got);
  }
  return input_[input_at_++];
}

bool MinimalHost::read_block(std::uint8_t block, std::array<std::uint8_t, 16>& data) {
  if (is_device_) tcflush(fd_, TCIOFLUSH);
  // Bytes buffered from an earlier exchange must not be taken for this one's handshake.
  input_at_ = input_end_ = 0;
  // The last byte is the XOR of the other four: sequence 0 and block 4 give 00 46 01 04 43. Any
  // byte equal to DLE, such as sequence 16, is doubled below.
  const std::uint8_t frame[] = {sequence_, kRead, 1, block,
                                static_cast<std::uint8_t>(sequence_ ^ kRead ^ 1 ^ block)};
  ++sequence_;
  std::vector<std::uint8_t> request;
  for (std::uint8_t byte : frame) {
    request.push_back(byte);
    if (byte == kDle) request.push_back(kDle);
  }
  request.push_back(kDle);
  request.push_back(kEtx);

  const std::uint8_t stx = kStx;
  const std::uint8_t dle = kDle;
  if (!put(&stx, 1) || get() != kDle) return false;
  if (form_ == HostForm::frame_per_write) {
    if (!put(request.data(), request.size())) return false;
  } else {
    for (std::uint8_t byte : request) {
      if (!put(&byte, 1)) return false;
    }
  }
  if (get() != kDle || get() != kStx || !put(&dle, 1)) return false;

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
  if (!put(&dle, 1)) return false;
  // XOR over the answer with its own check byte included comes to 0 when the frame is intact.
  std::uint8_t check = 0;
  for (std::uint8_t byte : answer) check ^= byte;
  if (check != 0 || answer.size() != 3 + 16 + 1 || answer[1] != 0) return false;
  std::copy(answer.begin() + 3, answer.begin() + 19, data.begin());
  return true;
}

}  // namespace tq::bench
