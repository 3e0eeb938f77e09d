// The link's RS-485 address step over RFC 2217: the parity commands travel
// in the data stream, so the address byte may leave only after the server
// confirmed mark parity, and the frame only after it confirmed space.
#include <cerrno>

#include "frame_link.h"
#include "net_port_fixture.h"
#include "tqreader.h"

namespace tq::testing {
namespace {

class Rfc2217AddressStep : public Rfc2217PortTest {
 protected:
  void SetUp() override {
    // The link's clock is the stream's: one virtual time for both.
    platform.clock.set(0);
    use_platform(&platform);
  }
  void TearDown() override { use_platform(nullptr); }

  FakePlatform platform;
};

TEST_F(Rfc2217AddressStep, AddressLeavesUnderConfirmedMarkAndSpaceFollowsTheEcho) {
  open_configured(Parity::mark);
  // The opening left mark in force: the first step needs no switch to it.
  stream.answer({0x05}, {0x05}, 3);                        // the station echoes
  stream.answer(kParitySpace, kParitySpaceConfirmed, 10);  // the server confirms space
  EXPECT_EQ(send_address_byte(port, 0x05), TQ_OK);
  EXPECT_EQ(stream.sent(), cat({{0x05}, kParitySpace}));
  EXPECT_EQ(since_start(), 13u);

  // The next step switches to mark first and sends the address only once
  // the server has confirmed it, 20 ms later.
  stream.clear_sent();
  const std::uint32_t step = clock.now();
  stream.answer(kParityMark, kParityMarkConfirmed, 20);
  stream.answer({0x05}, {0x05}, 3);
  stream.answer(kParitySpace, kParitySpaceConfirmed, 10);
  EXPECT_EQ(send_address_byte(port, 0x05), TQ_OK);
  EXPECT_EQ(stream.sent(), cat({kParityMark, {0x05}, kParitySpace}));
  EXPECT_EQ(stream.sent_at(0x05, kParityMark.size()) - step, 20u);
}

TEST_F(Rfc2217AddressStep, AServerThatKeepsSpaceParityStopsTheStepBeforeTheAddress) {
  open_configured(Parity::mark);
  stream.answer({0x07}, {0x07}, 3);
  stream.answer(kParitySpace, kParitySpaceConfirmed, 1);
  ASSERT_EQ(send_address_byte(port, 0x07), TQ_OK);
  stream.clear_sent();
  stream.answer(kParityMark, kParitySpaceConfirmed, 1);  // mark is not applied
  EXPECT_EQ(send_address_byte(port, 0x07), TQ_ERR_SET_SETTINGS);
  EXPECT_EQ(stream.sent(), kParityMark);  // no address byte under the wrong parity
}

TEST_F(Rfc2217AddressStep, AnAddressOfFfIsDoubledOnTheWireAndEchoedOnce) {
  open_configured(Parity::mark);
  stream.answer({0xFF, 0xFF}, {0xFF, 0xFF}, 3);
  stream.answer(kParitySpace, kParitySpaceConfirmed, 1);
  EXPECT_EQ(send_address_byte(port, 0xFF), TQ_OK);
  EXPECT_EQ(stream.sent(), cat({{0xFF, 0xFF}, kParitySpace}));
}

}  // namespace
}  // namespace tq::testing
