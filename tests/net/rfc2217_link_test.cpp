// The link's RS-485 address step over RFC 2217: the parity commands travel
// in the data stream, ahead of the bytes they are for, so the server applies
// each before it passes those bytes on. The switch to mark leaves with the
// address byte, the switch to space with the frame's STX, and each answer is
// checked when it has come.
#include <cerrno>

#include "link/frame/frame_link.h"
#include "net/net_port_fixture.h"
#include "tqreader.h"

namespace tq::testing {
namespace {

// The link's clock is the stream's: one virtual time for both, so that the
// link's own deadlines pass as the stream's waits do.
class StreamClockPlatform final : public Platform {
 public:
  explicit StreamClockPlatform(VirtualClock& clock) : clock_(clock) {}
  std::string port_name(int) override { return {}; }
  std::unique_ptr<SerialPort> open_port(const std::string&, std::span<const SerialPort* const>,
                                        OpenError& error) override {
    error = OpenError::failed;
    return nullptr;
  }
  std::uint32_t now_ms() override { return clock_.now(); }
  void sleep_ms(std::uint32_t ms) override { clock_.advance(ms); }

 private:
  VirtualClock& clock_;
};

class Rfc2217AddressStep : public Rfc2217PortTest {
 protected:
  void SetUp() override { use_platform(&platform); }
  void TearDown() override { use_platform(nullptr); }

  // The step, then the frame's STX answered by the reader's DLE: the switch
  // to space leaves with the STX, and its answer comes before the DLE.
  void step_and_stx(std::uint8_t address) {
    stream.answer({address}, {address}, 3);
    ASSERT_EQ(send_address_byte(port, address), TQ_OK);
    stream.answer(cat({kParitySpace, {0x02}}), cat({kParitySpaceConfirmed, {0x10}}), 10);
    ASSERT_EQ(send_byte_timed(port, 0x02), TQ_OK);
    ASSERT_EQ(read_byte_timed(port), 0x10);
    ASSERT_TRUE(port.confirm_settings());
    stream.clear_sent();
  }

  StreamClockPlatform platform{clock};
};

TEST_F(Rfc2217AddressStep, EachSwitchLeavesWithTheBytesItIsForAndNoneIsWaitedFor) {
  open_configured(Parity::mark);
  // The opening left mark in force: the first step needs no switch to it.
  stream.answer({0x05}, {0x05}, 3);  // the station echoes
  EXPECT_EQ(send_address_byte(port, 0x05), TQ_OK);
  EXPECT_EQ(stream.sent(), Bytes{0x05});  // space waits for the next run
  EXPECT_EQ(since_start(), 3u);

  stream.answer(cat({kParitySpace, {0x02}}), cat({kParitySpaceConfirmed, {0x10}}), 10);
  const int sends = stream.sends;
  EXPECT_EQ(send_byte_timed(port, 0x02), TQ_OK);
  EXPECT_EQ(stream.sends, sends + 1);  // switch and STX in one segment
  EXPECT_EQ(read_byte_timed(port), 0x10);
  EXPECT_TRUE(port.confirm_settings());  // the answer came before the DLE
  EXPECT_EQ(since_start(), 13u);

  // The next step: mark and the address in one segment, one round trip.
  stream.clear_sent();
  const std::uint32_t step = clock.now();
  stream.answer(cat({kParityMark, {0x05}}), cat({kParityMarkConfirmed, {0x05}}), 20);
  EXPECT_EQ(send_address_byte(port, 0x05), TQ_OK);
  EXPECT_EQ(stream.sent(), cat({kParityMark, {0x05}}));
  EXPECT_EQ(clock.now() - step, 20u);
}

TEST_F(Rfc2217AddressStep, ARefusedSwitchToMarkFailsTheStep) {
  open_configured(Parity::mark);
  step_and_stx(0x07);
  // The server keeps space: no station takes the byte for an address.
  stream.answer(cat({kParityMark, {0x07}}), kParitySpaceConfirmed, 1);
  EXPECT_EQ(send_address_byte(port, 0x07), TQ_ERR_SET_SETTINGS);
}

TEST_F(Rfc2217AddressStep, ARefusedSwitchToSpaceFailsWhenItsAnswerComes) {
  open_configured(Parity::mark);
  stream.answer({0x07}, {0x07}, 3);
  ASSERT_EQ(send_address_byte(port, 0x07), TQ_OK);
  stream.answer(cat({kParitySpace, {0x02}}), kParityMarkConfirmed, 10);  // kept mark
  EXPECT_EQ(send_byte_timed(port, 0x02), TQ_OK);
  EXPECT_FALSE(port.confirm_settings());
  // Nothing counts as confirmed now: the next change sends the whole line.
  stream.clear_sent();
  stream.answer(
      cat({kBaud9600, kDatasize8, kParityMark, kStopsize1}),
      cat({kBaud9600Confirmed, kDatasize8Confirmed, kParityMarkConfirmed, kStopsize1Confirmed}), 1);
  EXPECT_TRUE(port.apply_settings({9600, Parity::mark}));
}

TEST_F(Rfc2217AddressStep, AnAddressOfFfIsDoubledOnTheWireAndEchoedOnce) {
  open_configured(Parity::mark);
  stream.answer({0xFF, 0xFF}, {0xFF, 0xFF}, 3);
  EXPECT_EQ(send_address_byte(port, 0xFF), TQ_OK);
  EXPECT_EQ(stream.sent(), (Bytes{0xFF, 0xFF}));
}

}  // namespace
}  // namespace tq::testing
