// send_frame: the request frame on the line, its tries and pauses, and the
// RS-485 address step.
#include <array>

#include "link/commands.h"
#include "link/frame/frame_link.h"
#include "support/link_state_access.h"
#include "support/reader_fixture.h"
#include "tqreader.h"

namespace tq::testing {
namespace {

// The fake clock moves on by this much for each read that finds nothing, so the expected times
// below count silent reads and pauses.
constexpr std::uint32_t kSilentByteMs = 1400;  // one-byte read on a silent line

// The clock is simulated and scripted replies take no time, so the times at which STX goes out
// show exactly what each failed try cost.
class SendFrameTest : public ReaderTest {
 protected:
  // The times at which the library wrote STX.
  std::vector<std::uint32_t> stx_times() const {
    std::vector<std::uint32_t> times;
    for (const LineByte& byte : port.host_bytes()) {
      // Any 0x02 on the line counts, including one inside a frame. The tests that use this send
      // kRead with sequence 0 and no payload, which holds no such byte.
      if (byte.value == kStx) times.push_back(byte.at_ms);
    }
    return times;
  }
};

TEST_F(SendFrameTest, StuffsSequenceByteAndClosesWithDleEtx) {
  change_line_memory(dev, [](LineMemory& s) { s.frame_sequence = 0x10; });
  reader.answer(0, Bytes(16, 0xAB));
  const std::array<std::uint8_t, 1> payload{0x04};
  std::array<std::uint8_t, 16> block{};

  ASSERT_EQ(send_frame(cmd::kRead, payload), TQ_OK);
  ASSERT_EQ(receive_frame(block), TQ_OK);

  // The sequence 0x10 is doubled on the line but enters the check byte once: 0x10 ^ 0x46 ^ 0x01 ^
  // 0x04 = 0x53. The last two DLEs come from receive_frame.
  EXPECT_EQ(port.host_values(),
            (Bytes{kStx, 0x10, 0x10, 0x46, 0x01, 0x04, 0x53, 0x10, 0x03, kDle, kDle}));
  EXPECT_EQ(line_memory(dev).frame_sequence, 0x11);
  EXPECT_EQ(block[15], 0xAB);
}

TEST_F(SendFrameTest, FrameWithoutPayloadIsFourBytes) {
  change_line_memory(dev, [](LineMemory& s) { s.frame_sequence = 0x21; });
  reader.take_request();

  ASSERT_EQ(send_frame(cmd::kHalt, {}), TQ_OK);

  // The four bytes are sequence, command, length 0 and check byte; STX in front and DLE ETX behind
  // are not counted.
  EXPECT_EQ(port.host_values(), (Bytes{kStx, 0x21, 0x45, 0x00, 0x21 ^ 0x45, kDle, kEtx}));
}

TEST_F(SendFrameTest, DoublesEveryDleIncludingTheCheckByte) {
  // Payload 0x10 and a check byte of 0x10: 0x00 ^ 0x47 ^ 0x02 ^ 0x10 ^ 0x45 = 0x10.
  reader.take_request();
  const std::array<std::uint8_t, 2> payload{0x10, 0x45};

  ASSERT_EQ(send_frame(cmd::kWrite, payload), TQ_OK);

  // The length byte stays 2 although the payload takes three bytes on the line, because it counts
  // the bytes before doubling.
  EXPECT_EQ(port.host_values(),
            (Bytes{kStx, 0x00, 0x47, 0x02, 0x10, 0x10, 0x45, 0x10, 0x10, kDle, kEtx}));
  ASSERT_EQ(reader.requests().size(), 1u);
  EXPECT_TRUE(reader.requests()[0].check_ok);
  EXPECT_EQ(reader.requests()[0].payload, (Bytes{0x10, 0x45}));
}

TEST_F(SendFrameTest, SequenceWrapsAndStaysTheSameAcrossTries) {
  change_line_memory(dev, [](LineMemory& s) { s.frame_sequence = 255; });
  // The first call is refused once and then taken, the second is taken at once, which makes three
  // frames for two calls.
  reader.on_byte(kStx, {kDle}).on_frame({kNak}).take_request().take_request();

  ASSERT_EQ(send_frame(cmd::kHalt, {}), TQ_OK);
  ASSERT_EQ(send_frame(cmd::kHalt, {}), TQ_OK);

  ASSERT_EQ(reader.requests().size(), 3u);
  EXPECT_EQ(reader.requests()[0].sequence, 255);
  EXPECT_EQ(reader.requests()[1].sequence, 255);
  EXPECT_EQ(reader.requests()[2].sequence, 0);
  // The number moves on once per call and not per try: 255 to 0 after the first, then 0 to 1.
  EXPECT_EQ(line_memory(dev).frame_sequence, 1);
}

TEST_F(SendFrameTest, PayloadAboveTheFrameIsRefusedBeforeAnythingIsSent) {
  // One byte more than the 252 that the next test sends. The refusal also leaves the sequence
  // number unused.
  const Bytes payload(253, 0x00);

  EXPECT_EQ(send_frame(cmd::kWrite, payload), TQ_ERR_PARAM);

  EXPECT_TRUE(port.host_bytes().empty());
  EXPECT_EQ(line_memory(dev).frame_sequence, 0);
}

TEST_F(SendFrameTest, LargestPayloadGoesOut) {
  reader.take_request();
  const Bytes payload(252, 0x5A);

  ASSERT_EQ(send_frame(cmd::kWrite, payload), TQ_OK);

  EXPECT_EQ(only_request().payload, payload);
}

TEST_F(SendFrameTest, SilentReaderSeesThreeStxWithoutPauses) {
  reader.on_byte(kStx).on_byte(kStx).on_byte(kStx);

  EXPECT_EQ(send_frame(cmd::kRead, {}), TQ_ERR_LINK);

  EXPECT_EQ(stx_times(), (std::vector<std::uint32_t>{0, kSilentByteMs, 2 * kSilentByteMs}));
  EXPECT_EQ(now(), 3 * kSilentByteMs);
  EXPECT_EQ(platform.slept_ms, 0u);
  // The line is purged once for each try, so late bytes from a failed try are not taken for the
  // reply to the next STX.
  EXPECT_EQ(port.purges, 3);
}

TEST_F(SendFrameTest, RefusedFrameIsSentAgainAfterAPauseAndGivenUpAtOnceOnTheThird) {
  for (int i = 0; i < 3; ++i) reader.on_byte(kStx, {kDle}).on_frame({kNak});

  EXPECT_EQ(send_frame(cmd::kRead, {}), TQ_ERR_LINK);

  EXPECT_EQ(stx_times(), (std::vector<std::uint32_t>{0, 720, 1440}));
  // The pauses follow the first and second refusal only. The third ends the call without one,
  // hence 1440 and not 2160.
  EXPECT_EQ(now(), 1440u);
  EXPECT_EQ(reader.requests().size(), 3u);
}

TEST_F(SendFrameTest, WrongByteInsteadOfDleAfterStxPausesEvenBeforeGivingUp) {
  for (int i = 0; i < 3; ++i) reader.on_byte(kStx, {kNak});

  EXPECT_EQ(send_frame(cmd::kRead, {}), TQ_ERR_LINK);

  EXPECT_EQ(stx_times(), (std::vector<std::uint32_t>{0, 720, 1440}));
  // Here the third failure is followed by a pause as well, 2160 ms in all, although no further STX
  // goes out.
  EXPECT_EQ(now(), 3 * 720u);
}

TEST_F(SendFrameTest, SilenceAfterTheFrameIsRetriedWithoutPause) {
  // The reader takes STX and the frame but never acknowledges it. The silent read has already used
  // up 1400 ms, so no pause is added.
  for (int i = 0; i < 3; ++i) reader.on_byte(kStx, {kDle}).on_frame();

  EXPECT_EQ(send_frame(cmd::kRead, {}), TQ_ERR_LINK);

  EXPECT_EQ(stx_times(), (std::vector<std::uint32_t>{0, kSilentByteMs, 2 * kSilentByteMs}));
  EXPECT_EQ(platform.slept_ms, 0u);
}

TEST_F(SendFrameTest, ReaderThatRecoversOnTheSecondTryIsFine) {
  reader.on_byte(kStx).take_request();

  EXPECT_EQ(send_frame(cmd::kRead, {}), TQ_OK);

  EXPECT_EQ(stx_times(), (std::vector<std::uint32_t>{0, kSilentByteMs}));
}

TEST_F(SendFrameTest, WriteFailuresEndTheCallAtOnce) {
  port.fail_writes = true;
  EXPECT_EQ(send_frame(cmd::kRead, {}), TQ_ERR_WRITE);

  port.fail_writes = false;
  // A write that takes no bytes is reported as a timeout, a write that fails as TQ_ERR_WRITE.
  // Neither is tried again.
  port.writes_take_nothing = true;
  EXPECT_EQ(send_frame(cmd::kRead, {}), TQ_ERR_TIMEOUT);
}

TEST_F(SendFrameTest, ClosedOrUnknownHandlesFailLikeABrokenPort) {
  // 81 is a valid number with no open port; 79 and 100 lie just outside the handles 80 to 99.
  for (std::int32_t handle : {81, 79, 100, 1100, -1, 0}) {
    change_link_state([](LinkState& s) { s.link_mode = kLinkRs232; });
    {
      Session session(handle);
      EXPECT_EQ(tq::send_frame(session, cmd::kRead, {}), TQ_ERR_WRITE) << handle;
    }
    change_link_state([](LinkState& s) { s.link_mode = kLinkRs485; });
    Session session(handle);
    // The code differs by mode because the first step differs: RS-485 has to set the parity for
    // the address byte before it writes anything.
    EXPECT_EQ(tq::send_frame(session, cmd::kRead, {}), TQ_ERR_SET_SETTINGS) << handle;
  }
  EXPECT_TRUE(port.host_bytes().empty());
}

// Switches the shared link state to RS-485 by hand, so these tests start without the reset and
// probe of an opening.
class Rs485Test : public SendFrameTest {
 protected:
  Rs485Test() {
    change_link_state([](LinkState& s) {
      s.link_mode = kLinkRs485;
      s.station_address = 0x07;
    });
  }
};

TEST_F(Rs485Test, AddressGoesUnderMarkAndTheFrameUnderSpace) {
  reader.echo_address(0x07).answer(0, {0x01, 0x02});
  std::array<std::uint8_t, 2> answer{};

  ASSERT_EQ(send_frame(cmd::kProbe, {}), TQ_OK);
  ASSERT_EQ(receive_frame(answer), TQ_OK);

  const std::vector<LineByte>& line = port.host_bytes();
  ASSERT_GE(line.size(), 2u);
  EXPECT_EQ(line[0].value, 0x07);
  EXPECT_EQ(line[0].parity, Parity::mark);
  // The answer is covered too: the DLEs that receive_frame sends also go out under space parity,
  // and the address is the one byte under mark.
  for (std::size_t i = 1; i < line.size(); ++i) EXPECT_EQ(line[i].parity, Parity::space) << i;
  EXPECT_EQ(line[1].value, kStx);
}

TEST_F(Rs485Test, WrongEchoStopsBeforeStxAndKeepsTheSequence) {
  reader.on_byte(0x07, {0x08});

  EXPECT_EQ(send_frame(cmd::kRead, {}), TQ_ERR_ADDRESS_ECHO);

  // A single address byte shows that a wrong echo is not retried, unlike a missing reply to STX.
  EXPECT_EQ(port.host_values(), (Bytes{0x07}));
  EXPECT_EQ(line_memory(dev).frame_sequence, 0);
}

TEST_F(Rs485Test, MissingEchoIsAWrongEcho) {
  // Silence here gives the echo error and not a timeout, so callers cannot tell an absent station
  // from one that answers wrongly.
  reader.on_byte(0x07);

  EXPECT_EQ(send_frame(cmd::kRead, {}), TQ_ERR_ADDRESS_ECHO);
}

TEST_F(Rs485Test, ParityThatDoesNotTakeIsReported) {
  port.drops_stick_parity = true;
  EXPECT_EQ(send_frame(cmd::kRead, {}), TQ_ERR_SET_SETTINGS);

  port.drops_stick_parity = false;
  port.fail_apply_settings = true;
  EXPECT_EQ(send_frame(cmd::kRead, {}), TQ_ERR_SET_SETTINGS);

  // Without the right parity not even the address byte may go out.
  EXPECT_TRUE(port.host_bytes().empty());
}

TEST(WaitTest, SleepsUntilTheDeadlineAndNeverLess) {
  FakePlatform platform;
  use_platform(&platform);

  wait_ms(720);
  EXPECT_EQ(platform.clock.now(), 720u);
  EXPECT_EQ(platform.sleeps, 1);

  // Sleeps that end early are followed by more, up to the full count.
  platform.clock.set(0);
  platform.sleeps = 0;
  platform.sleep_cap_ms = 100;
  wait_ms(720);
  EXPECT_EQ(platform.clock.now(), 720u);
  // With 100 ms at most per sleep, seven sleeps give 700 ms and an eighth the remaining 20.
  EXPECT_EQ(platform.sleeps, 8);
  platform.sleep_cap_ms = UINT32_MAX;

  wait_ms(0);
  // Zero and negative waits return without moving the clock.
  wait_ms(-5);
  EXPECT_EQ(platform.clock.now(), 720u);

  // A clock close to its wrap still gives the full wait.
  platform.clock.set(0xFFFFFF00u);
  wait_ms(1000);
  // The sum wraps: 256 ms lead up to zero and 744 remain, so the clock ends at 744. Simply
  // comparing the time with a wrapped deadline would end the wait at once.
  EXPECT_EQ(platform.clock.now(), 0xFFFFFF00u + 1000u);

  // The platform is a local variable, so the library must let go of it before the test returns.
  use_platform(nullptr);
}

}  // namespace
}  // namespace tq::testing
