// socket://: the library over ser2net's raw TCP accepter, a byte stream
// without line control. RS-232 framing works as on a local port; RS-485,
// which needs mark parity on the line, is refused.
#include <array>

#include "net_e2e/net_reader_fixture.h"

namespace tq::testing {
namespace {

class SocketEndToEnd : public NetReaderTest {
 protected:
  SocketEndToEnd() : NetReaderTest(Accepter::raw) {}
};

TEST_F(SocketEndToEnd, BlocksCrossARawStreamUnchanged) {
  ASSERT_EQ(url.rfind("socket://", 0), 0u);
  dev = tq_init(0, 19200);  // taken without effect: ser2net keeps 9600
  ASSERT_EQ(dev, 80);
  std::uint32_t serial = 0;
  ASSERT_EQ(tq_card(dev, 1, &serial), TQ_OK);
  const std::array<std::uint8_t, 6> key{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  ASSERT_EQ(tq_load_key(dev, 0, 1, key.data()), TQ_OK);
  ASSERT_EQ(tq_authentication(dev, 0, 1), TQ_OK);
  const std::array<std::uint8_t, 16> block{0xFF, 0xFF, 0x0D, 0x0A, 0x10, 0x02, 0x03, 0x15,
                                           0xFF, 0xFB, 0x2C, 0xFF, 0xFA, 0x00, 0x10, 0x10};
  ASSERT_EQ(tq_write(dev, 4, block.data()), TQ_OK);
  std::array<std::uint8_t, 16> back{};
  ASSERT_EQ(tq_read(dev, 4, back.data()), TQ_OK);
  EXPECT_EQ(back, block);
}

TEST_F(SocketEndToEnd, Rs485IsRefusedSinceMarkParityCannotBeApplied) {
  tq_set_addr(1);
  EXPECT_EQ(tq_init_485(0, 9600), TQ_ERR_SET_SETTINGS);
  // The port was given back: RS-232 opens at once.
  dev = tq_init(0, 9600);
  EXPECT_EQ(dev, 80);
}

}  // namespace
}  // namespace tq::testing
