// RS-485 through the Win32 backend: every request preceded by the station's
// address byte under mark parity, the frames under space parity. The
// simulated reader, station 5, tells the two only by the parity Wine puts
// on the pseudo-terminal (CMSPAR, with PARODD for mark). An address no
// station answers is a silent line: one port time-out, 700 ms for the byte
// plus 700 ms, then no echo.
#include <windows.h>

#include <array>
#include <cstdint>

#include "wine/wine_reader.h"

namespace tq::wine {
namespace {

constexpr std::uint8_t kStation = 5;
constexpr std::uint8_t kNobody = 9;
constexpr DWORD kSilentLineMs = 1400;
// Wine's time-outs and the tick count are not exact to the millisecond.
constexpr DWORD kTickSlackMs = 100;
// Far beyond every wait of the link: a hang, not a time-out.
constexpr DWORD kHangMs = 10000;

class Rs485OnWine : public WineReaderTest {
 protected:
  void open_station(std::uint8_t address) {
    tq_set_addr(address);
    dev = tq_init_485(kSimPort, 9600);
  }
};

TEST_F(Rs485OnWine, OpensAndExchangesFramesWithTheStation) {
  open_station(kStation);
  ASSERT_EQ(dev, kSimHandle);
  std::uint32_t serial = 0;
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(tq_card(dev, 0x01, &serial), TQ_OK) << "round " << i;
    EXPECT_EQ(serial, 0x44332211u);
  }
  std::array<std::uint8_t, 16> block{};
  ASSERT_EQ(tq_authentication(dev, 0, 1), TQ_OK);
  EXPECT_EQ(tq_read(dev, 4, block.data()), TQ_OK);
}

TEST_F(Rs485OnWine, SilentStationTimesOutAfterOnePortTimeout) {
  open_station(kStation);
  ASSERT_EQ(dev, kSimHandle);

  tq_set_addr(kNobody);
  const DWORD start = GetTickCount();
  EXPECT_EQ(tq_reset(dev, 0), TQ_ERR_ADDRESS_ECHO);
  const DWORD waited = GetTickCount() - start;
  EXPECT_GE(waited, kSilentLineMs - kTickSlackMs);
  EXPECT_LT(waited, kHangMs);

  // The bus is as it was: the station answers again.
  tq_set_addr(kStation);
  EXPECT_EQ(tq_reset(dev, 0), TQ_OK);
}

TEST_F(Rs485OnWine, OpeningWithoutAStationFails) {
  open_station(kNobody);
  EXPECT_EQ(dev, TQ_ERR_OPEN);
  dev = -1;
  // The port was given back.
  open_station(kStation);
  EXPECT_EQ(dev, kSimHandle);
}

}  // namespace
}  // namespace tq::wine
