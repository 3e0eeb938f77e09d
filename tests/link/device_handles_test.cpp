// Opening and closing readers: port numbers, line settings, the opening
// handshake and every way an opening can fail.
#include <array>
#include <cerrno>

#include "link/commands.h"
#include "link/device_table.h"
#include "link/frame/frame_link.h"
#include "link/link_state.h"
#include "support/link_state_access.h"
#include "support/reader_fixture.h"
#include "tqreader.h"

namespace tq::testing {
namespace {

// The library keeps its link state, port table and platform pointer outside any object, so each
// test starts from a reset state and a fake platform of its own, and the destructor puts them back
// for the tests that follow.
class OpeningTest : public ::testing::Test {
 protected:
  OpeningTest() {
    reset_link_state();
    use_platform(&platform);
  }
  // The table is emptied before the platform is detached. Its entries can point at ports inside
  // the platform member, which is destroyed as soon as this body ends.
  ~OpeningTest() override {
    for (int number = 0; number < kPortCount; ++number) clear_port(number);
    use_platform(nullptr);
    reset_link_state();
  }

  // A reader on port n that takes the opening handshake and the probe.
  ScriptedReader& willing_reader(int n, std::uint8_t first_status = 0) {
    // Readers are held by pointer, so the reference returned here stays valid when the vector
    // grows for another port.
    readers_.push_back(std::make_unique<ScriptedReader>(platform.port(n)));
    ScriptedReader& reader = *readers_.back();
    // The first answer meets the config request, the second the probe. A nonzero first_status
    // would turn the handshake down.
    reader.answer(first_status).answer(0, {0x34, 0x12});
    return reader;
  }

  FakePlatform platform;
  // Declared after platform, so the readers are destroyed before the ports they were built on.
  std::vector<std::unique_ptr<ScriptedReader>> readers_;
};

TEST_F(OpeningTest, HandleIsPortNumberPlus80) {
  // 0 and 19 are the two ends of the accepted range; the refusal test below takes their
  // neighbours, -1 and 20.
  for (int n : {0, 8, 9, 19}) {
    willing_reader(n);
    EXPECT_EQ(tq_init(static_cast<std::int16_t>(n), 9600), 80 + n);
  }
  // The platform is asked for the caller's port number, 19 for instance, and not for the handle
  // 99.
  EXPECT_EQ(platform.opened, (std::vector<int>{0, 8, 9, 19}));
}

TEST_F(OpeningTest, Rs232OpeningSendsConfigThenProbe) {
  ScriptedReader& reader = willing_reader(3);

  ASSERT_EQ(tq_init(3, 19200), 83);

  const FakePort& port = platform.port(3);
  ASSERT_EQ(reader.requests().size(), 2u);
  EXPECT_EQ(reader.requests()[0].command, cmd::kConfig);
  EXPECT_EQ(reader.requests()[0].payload, (Bytes{0, 0}));
  EXPECT_EQ(reader.requests()[1].command, cmd::kProbe);
  EXPECT_TRUE(reader.requests()[1].payload.empty());
  EXPECT_EQ(port.settings.baud, 19200);
  EXPECT_EQ(port.settings.parity, Parity::none);
  EXPECT_EQ(port.input_buffer, 2048u);
  // RS-232 allows 700 ms per byte written. The RS-485 opening below uses a constant of 700 ms and
  // nothing per byte.
  EXPECT_EQ(port.timeouts.write_per_byte_ms, 700u);
  EXPECT_EQ(link_state().link_mode, kLinkRs232);
  EXPECT_TRUE(is_open(83));
}

TEST_F(OpeningTest, Rs485OpeningResetsTheAddressedStation) {
  tq_set_addr(0x05);
  ScriptedReader& reader =
      *readers_.emplace_back(std::make_unique<ScriptedReader>(platform.port(0)));
  // The address byte goes out before each request, so both the reset and the probe need an echo
  // before their answer.
  reader.echo_address(0x05).answer(0).echo_address(0x05).answer(0, {0, 0});

  ASSERT_EQ(tq_init_485(0, 115200), 80);

  const FakePort& port = platform.port(0);
  ASSERT_EQ(reader.requests().size(), 2u);
  EXPECT_EQ(reader.requests()[0].command, cmd::kReset);
  // The reset value travels low byte first: 0x01, 0x00 is the number 1.
  EXPECT_EQ(reader.requests()[0].payload, (Bytes{0x01, 0x00}));
  // The first settings applied are checked because the parity changes again later: mark for the
  // address byte, space for the frame.
  EXPECT_EQ(port.applied.front().parity, Parity::mark);
  EXPECT_EQ(port.applied.front().baud, 115200);
  EXPECT_EQ(port.input_buffer, 1024u);
  EXPECT_EQ(port.timeouts.write_per_byte_ms, 0u);
  EXPECT_EQ(port.timeouts.write_constant_ms, 700u);
  EXPECT_EQ(link_state().link_mode, kLinkRs485);
}

TEST_F(OpeningTest, UnlistedBaudRatesFallBackTo9600) {
  // A rate outside the list is no error. Even 4800, an ordinary rate, opens the port at 9600, as
  // do 0 and negative numbers.
  const std::pair<std::int32_t, std::int32_t> cases[] = {
      {9600, 9600},     {19200, 19200}, {28800, 28800}, {38400, 38400}, {57600, 57600},
      {115200, 115200}, {0, 9600},      {4800, 9600},   {-9600, 9600}};
  for (const auto& [asked, set] : cases) {
    willing_reader(0);
    ASSERT_EQ(tq_init(0, asked), 80);
    EXPECT_EQ(platform.port(0).settings.baud, set) << asked;
    // The port must be closed here, since the next turn opens the same one and an open port is
    // refused with TQ_ERR_IN_USE.
    EXPECT_EQ(tq_exit(80), TQ_OK);
    readers_.clear();
  }
}

TEST_F(OpeningTest, PortNumbersOutsideTheTableAreRefusedBeforeOpening) {
  for (std::int16_t n : {-1, 20, 255, -32768}) {
    EXPECT_EQ(tq_init(n, 9600), TQ_ERR_PARAM) << n;
    EXPECT_EQ(tq_init_485(n, 9600), TQ_ERR_PARAM) << n;
  }
  EXPECT_TRUE(platform.opened.empty());
}

TEST_F(OpeningTest, PortFailuresGiveTheirCodesAndLeaveThePortClosed) {
  struct Case {
    const char* name;
    OpenError open_error;
    bool fail_read_settings;
    bool fail_apply;
    std::int32_t result;
  };
  const Case cases[] = {
      {"in use", OpenError::in_use, false, false, TQ_ERR_IN_USE},
      {"open failed", OpenError::failed, false, false, TQ_ERR_OPEN},
      {"unknown scheme", OpenError::unknown_scheme, false, false, TQ_ERR_OPEN},
      {"settings unreadable", OpenError::none, true, false, TQ_ERR_GET_SETTINGS},
      {"settings refused", OpenError::none, false, true, TQ_ERR_SET_SETTINGS},
  };
  for (const Case& c : cases) {
    FakePort& port = platform.port(2);
    // These settings stay on the fake port from case to case, so each turn writes all three of
    // them, including the ones that are not to fail.
    platform.open_error[2] = c.open_error;
    port.fail_read_settings = c.fail_read_settings;
    port.fail_apply_settings = c.fail_apply;

    EXPECT_EQ(tq_init(2, 9600), c.result) << c.name;
    EXPECT_FALSE(port.open) << c.name;
    EXPECT_FALSE(is_open(82)) << c.name;
    EXPECT_EQ(link_state().link_mode, kLinkRs232) << c.name;

    // Starting from RS-232 makes sure that the mode checked after the next call was set by
    // tq_init_485.
    change_link_state([](LinkState& s) { s.link_mode = kLinkRs232; });
    EXPECT_EQ(tq_init_485(2, 9600), c.result) << c.name;
    // The link mode changes even when the port cannot be opened, and a failed opening does not put
    // the earlier mode back.
    EXPECT_EQ(link_state().link_mode, kLinkRs485) << c.name;
    change_link_state([](LinkState& s) { s.link_mode = kLinkRs232; });
  }
}

TEST_F(OpeningTest, SecondOpeningOfAnOpenPortIsRefused) {
  willing_reader(4);
  ASSERT_EQ(tq_init(4, 9600), 84);

  EXPECT_EQ(tq_init(4, 9600), TQ_ERR_IN_USE);
  EXPECT_EQ(tq_init_485(4, 9600), TQ_ERR_IN_USE);
  // The refusal must leave the first handle usable.
  EXPECT_TRUE(is_open(84));
}

TEST_F(OpeningTest, SilentReaderFailsTheHandshakeAndFreesThePort) {
  ScriptedReader& reader =
      *readers_.emplace_back(std::make_unique<ScriptedReader>(platform.port(0)));
  // Three unanswered STX bytes use up the three tries of the config request, so the probe is never
  // reached.
  reader.on_byte(kStx).on_byte(kStx).on_byte(kStx);
  // A nonzero value is planted so that the 0 expected below proves that the opening cleared it.
  errno = EBUSY;  // left over from earlier calls

  EXPECT_EQ(tq_init(0, 9600), TQ_ERR_OPEN);

  // The port opened; no system error stands behind the failure.
  EXPECT_EQ(errno, 0);
  EXPECT_FALSE(platform.port(0).open);
  EXPECT_FALSE(is_open(80));
  // Opening the same port again shows that the failure left no entry behind that would make it
  // look in use.
  willing_reader(0);
  EXPECT_EQ(tq_init(0, 9600), 80);
}

TEST_F(OpeningTest, ReaderStatusInTheHandshakeFailsTheOpening) {
  ScriptedReader& reader =
      *readers_.emplace_back(std::make_unique<ScriptedReader>(platform.port(0)));
  // The opening does not pass the reader's status on: 3 becomes TQ_ERR_OPEN. Called directly,
  // tq_config returns the status itself.
  reader.answer(3);

  EXPECT_EQ(tq_init(0, 9600), TQ_ERR_OPEN);
  EXPECT_FALSE(is_open(80));
}

TEST_F(OpeningTest, UnansweredProbeGivesNoReader) {
  ScriptedReader& reader =
      *readers_.emplace_back(std::make_unique<ScriptedReader>(platform.port(0)));
  // Config is accepted and the probe is answered with status 1, so the result is TQ_ERR_NO_READER
  // and not the TQ_ERR_OPEN of a failed config.
  reader.answer(0).answer(1);
  errno = EBUSY;

  EXPECT_EQ(tq_init(0, 9600), TQ_ERR_NO_READER);
  EXPECT_EQ(errno, 0);
  EXPECT_FALSE(platform.port(0).open);
  EXPECT_FALSE(is_open(80));
}

TEST_F(OpeningTest, ExitClosesOnceAndReportsFailures) {
  willing_reader(0);
  ASSERT_EQ(tq_init(0, 9600), 80);

  EXPECT_EQ(tq_exit(80), TQ_OK);
  EXPECT_FALSE(platform.port(0).open);
  EXPECT_EQ(tq_exit(80), TQ_ERR_CLOSE);
  // 79 and 100 lie just outside the handles 80 to 99.
  EXPECT_EQ(tq_exit(79), TQ_ERR_CLOSE);
  EXPECT_EQ(tq_exit(100), TQ_ERR_CLOSE);

  willing_reader(0);
  ASSERT_EQ(tq_init(0, 9600), 80);
  platform.port(0).fail_close = true;
  EXPECT_EQ(tq_exit(80), TQ_ERR_CLOSE);
  // The handle is given up even when the platform reports that closing failed, so a caller cannot
  // try tq_exit again on it.
  EXPECT_FALSE(is_open(80));
}

using HandshakeCommandTest = ReaderTest;

TEST_F(HandshakeCommandTest, ConfigAndResetPayloads) {
  reader.answer(0).answer(0);

  EXPECT_EQ(tq_config(dev, 0x12, 0x34), TQ_OK);
  // 0x0201 is split low byte first into 0x01, 0x02, while tq_config sends its two arguments in the
  // order given.
  EXPECT_EQ(tq_reset(dev, 0x0201), TQ_OK);

  ASSERT_EQ(reader.requests().size(), 2u);
  EXPECT_EQ(reader.requests()[0].payload, (Bytes{0x12, 0x34}));
  EXPECT_EQ(reader.requests()[1].command, cmd::kReset);
  EXPECT_EQ(reader.requests()[1].payload, (Bytes{0x01, 0x02}));
}

TEST_F(HandshakeCommandTest, ConfigFoldsSendFailuresIntoLinkErrorResetDoesNot) {
  // Both calls meet the same failed write. A caller that wants to know about write failures learns
  // of them from tq_reset but not from tq_config.
  port.fail_writes = true;

  EXPECT_EQ(tq_config(dev, 0, 0), TQ_ERR_LINK);
  EXPECT_EQ(tq_reset(dev, 1), TQ_ERR_WRITE);
}

TEST_F(HandshakeCommandTest, ReaderStatusComesBackUnchanged) {
  reader.answer(7).answer(9);

  EXPECT_EQ(tq_config(dev, 0, 0), 7);
  EXPECT_EQ(tq_reset(dev, 1), 9);
}

TEST(LinkSettingsTest, StationAddressAndAddS) {
  EXPECT_EQ(tq_set_addr(0x2A), TQ_OK);
  EXPECT_EQ(link_state().station_address, 0x2A);
  // This test has no fixture to clean up after it, so it resets the shared state itself.
  reset_link_state();

  EXPECT_EQ(add_s(41), 42);
  EXPECT_EQ(add_s(-1), 0);
  // The sum wraps from the largest 32-bit value to the smallest, which is written as a difference
  // because 2147483648 does not fit an int.
  EXPECT_EQ(add_s(2147483647), -2147483647 - 1);
}

}  // namespace
}  // namespace tq::testing
