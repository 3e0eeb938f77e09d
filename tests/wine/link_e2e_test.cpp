// The link through the Win32 backend on a Wine COM port: opening at every
// baud rate, exclusive use, framed exchanges with stuffed bytes both ways,
// and many exchanges back to back, each beginning with a purge.
#include <windows.h>

#include <array>
#include <cstdint>

#include "tqreader_ext.h"
#include "wine/wine_reader.h"

namespace tq::wine {
namespace {

constexpr DWORD kAccessDenied = 5;  // winerror.h ERROR_ACCESS_DENIED

class LinkOnWine : public WineReaderTest {};

class BaudRates : public LinkOnWine, public ::testing::WithParamInterface<std::int32_t> {};

// A pseudo-terminal takes any rate; 28800 is the one without a termios
// constant, and 0 falls back to 9600.
TEST_P(BaudRates, OpenProbeAndClose) {
  open_rs232(GetParam());
  EXPECT_EQ(tq_config(dev, 0, 0), TQ_OK);
  EXPECT_EQ(tq_exit(dev), TQ_OK);
  dev = -1;
}

INSTANTIATE_TEST_SUITE_P(Table, BaudRates,
                         ::testing::Values(9600, 19200, 28800, 38400, 57600, 115200, 0));

TEST_F(LinkOnWine, OpenPortIsInUseUntilClosed) {
  open_rs232();
  SetLastError(0);
  EXPECT_EQ(tq_init(kSimPort, 9600), TQ_ERR_IN_USE);
  EXPECT_EQ(GetLastError(), kAccessDenied);
  EXPECT_EQ(tq_init_485(kSimPort, 9600), TQ_ERR_IN_USE);

  ASSERT_EQ(tq_exit(dev), TQ_OK);
  EXPECT_EQ(tq_exit(dev), TQ_ERR_CLOSE);
  open_rs232();
}

TEST_F(LinkOnWine, OpensByItsComNameAsByItsNumber) {
  dev = tqx_open("COM7", 19200);
  ASSERT_GE(dev, 80);
  EXPECT_EQ(tq_config(dev, 0, 0), TQ_OK);
  // Held under its name, the port is in use for its number too.
  SetLastError(0);
  EXPECT_EQ(tq_init(kSimPort, 9600), TQ_ERR_IN_USE);
  EXPECT_EQ(GetLastError(), kAccessDenied);
  EXPECT_EQ(tqx_open("\\\\.\\COM7", 9600), TQ_ERR_IN_USE);
  ASSERT_EQ(tq_exit(dev), TQ_OK);
  dev = -1;
}

TEST_F(LinkOnWine, StuffedBytesCrossBothWays) {
  open_rs232();
  // Address 16 and 0x10 in the data: a DLE in every field of the request
  // frames and of the answers; 100 bytes take three frames each way.
  std::array<std::uint8_t, 100> written{};
  for (std::size_t i = 0; i < written.size(); ++i) {
    written[i] = i % 3 == 0 ? 0x10 : static_cast<std::uint8_t>(0x03 + i);
  }
  ASSERT_EQ(tq_swr_eeprom(dev, 16, 100, written.data()), TQ_OK);
  std::array<std::uint8_t, 100> read{};
  ASSERT_EQ(tq_srd_eeprom(dev, 16, 100, read.data()), TQ_OK);
  EXPECT_EQ(read, written);
}

TEST_F(LinkOnWine, ReaderStatusComesBackUnchanged) {
  open_rs232();
  std::array<std::uint8_t, 16> block{};
  // No sector authenticated: the reader refuses with its own status.
  const std::int16_t status = tq_read(dev, 4, block.data());
  EXPECT_GT(status, 0);
  EXPECT_LE(status, 255);
}

TEST_F(LinkOnWine, ExchangesBackToBack) {
  open_rs232();
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(tq_config(dev, static_cast<std::uint8_t>(i), 0), TQ_OK) << "exchange " << i;
  }
}

}  // namespace
}  // namespace tq::wine
