// The network backend on Winsock, under Wine: tqreader.dll reaches the Linux
// tqsim through Debian's ser2net on the loopback address, which the test
// run started with TQ_COM1=rfc2217://127.0.0.1:PORT in the environment
// (with_ser2net.sh); and an opening that fails leaves Winsock's own reason
// in GetLastError().
// Winsock 2 before windows.h, which could bring in the older winsock.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tqreader.h"

namespace tq::wine {
namespace {

// The numbers of Windows' error tables (winerror.h).
constexpr DWORD kAccessDenied = 5;           // ERROR_ACCESS_DENIED
constexpr DWORD kInvalidArgument = 10022;    // WSAEINVAL
constexpr DWORD kConnectionRefused = 10061;  // WSAECONNREFUSED

constexpr std::int16_t kServedPort = 0;  // TQ_COM1, set by the test run
constexpr std::int32_t kServedHandle = 80;
constexpr std::int16_t kOtherPort = 1;  // TQ_COM2, set by the tests

constexpr std::uint32_t kSerial = 0x44332211;  // the simulated card, serial bytes 11 22 33 44
constexpr std::array<std::uint8_t, 6> kFactoryKey{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr std::uint8_t kKeyA = 0;

class NetOnWine : public ::testing::Test {
 protected:
  void TearDown() override {
    if (dev >= 0) {
      EXPECT_EQ(tq_exit(dev), TQ_OK);
    }
    _putenv_s("TQ_COM2", "");
  }

  void open_served() {
    const char* url = std::getenv("TQ_COM1");
    ASSERT_NE(url, nullptr) << "run under with_ser2net.sh, which names ser2net in TQ_COM1";
    dev = tq_init(kServedPort, 9600);
    ASSERT_EQ(dev, kServedHandle) << "the library could not reach the reader at " << url;
  }

  std::int32_t dev = -1;
};

TEST_F(NetOnWine, OpenReadABlockAndClose) {
  open_served();
  std::uint32_t serial = 0;
  ASSERT_EQ(tq_card(dev, 0x01, &serial), TQ_OK);
  EXPECT_EQ(serial, kSerial);
  ASSERT_EQ(tq_load_key(dev, kKeyA, 0, kFactoryKey.data()), TQ_OK);
  ASSERT_EQ(tq_authentication(dev, kKeyA, 0), TQ_OK);
  std::array<std::uint8_t, 16> block{};
  ASSERT_EQ(tq_read(dev, 0, block.data()), TQ_OK);
  // Block 0: the serial number, its check byte (11^22^33^44 = 44), SAK 08,
  // ATQA 04 00.
  const std::array<std::uint8_t, 8> head{0x11, 0x22, 0x33, 0x44, 0x44, 0x08, 0x04, 0x00};
  EXPECT_TRUE(std::equal(head.begin(), head.end(), block.begin()));
  ASSERT_EQ(tq_exit(dev), TQ_OK);
  // ser2net refuses a second client while it holds the first: the closing
  // must have ended the session on its side too.
  dev = tq_init(kServedPort, 9600);
  EXPECT_EQ(dev, kServedHandle);
}

TEST_F(NetOnWine, TheSameAddressOnAnotherPortIsInUse) {
  open_served();
  ASSERT_EQ(_putenv_s("TQ_COM2", std::getenv("TQ_COM1")), 0);
  SetLastError(0);
  EXPECT_EQ(tq_init(kOtherPort, 9600), TQ_ERR_IN_USE);
  EXPECT_EQ(GetLastError(), kAccessDenied);
}

// A port of the loopback address that refuses connections: bound, so that
// no one else takes it while the test runs, and not listening.
class ClosedPort {
 public:
  ClosedPort() {
    WSADATA data;
    started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    if (socket_ != INVALID_SOCKET &&
        bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  ~ClosedPort() {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
    if (started_) WSACleanup();
  }
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;

  int port() const { return port_; }

 private:
  bool started_ = false;
  SOCKET socket_ = INVALID_SOCKET;
  int port_ = 0;
};

TEST_F(NetOnWine, ARefusedConnectionLeavesWinsocksReason) {
  ClosedPort closed;
  ASSERT_NE(closed.port(), 0);
  for (const char* scheme : {"rfc2217://", "socket://"}) {
    const std::string url = scheme + std::string("127.0.0.1:") + std::to_string(closed.port());
    ASSERT_EQ(_putenv_s("TQ_COM2", url.c_str()), 0);
    SetLastError(0);
    EXPECT_EQ(tq_init(kOtherPort, 9600), TQ_ERR_OPEN) << url;
    EXPECT_EQ(GetLastError(), kConnectionRefused) << url;
  }
}

TEST_F(NetOnWine, AMalformedAddressIsAnInvalidArgument) {
  for (const char* url : {"rfc2217://127.0.0.1:65536", "socket://127.0.0.1", "rfc2217://:23"}) {
    ASSERT_EQ(_putenv_s("TQ_COM2", url), 0);
    SetLastError(0);
    EXPECT_EQ(tq_init(kOtherPort, 9600), TQ_ERR_OPEN) << url;
    EXPECT_EQ(GetLastError(), kInvalidArgument) << url;
  }
}

}  // namespace
}  // namespace tq::wine
