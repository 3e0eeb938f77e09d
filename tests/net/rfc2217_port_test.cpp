// The network port over RFC 2217 on a scripted server, in virtual time:
// the opening negotiation, line settings that count only when confirmed,
// data with 0xFF doubled, purges, time-outs and a lost connection.
#include "net/net_port_fixture.h"
#include "net/system_errors.h"

namespace tq::testing {
namespace {

using net::LineControl;

TEST_F(Rfc2217PortTest, OpeningAgreesOnOptionsThenReadsTheServersSettings) {
  ASSERT_TRUE(open());
  EXPECT_EQ(stream.sent(), cat({kClientOffers, kAskBaudrate, kAskParity}));
  EXPECT_EQ(clock.now(), 4u);
  LineSettings settings{19200, Parity::mark};
  ASSERT_TRUE(port.read_settings(settings));
  EXPECT_EQ(settings.baud, 9600);
  EXPECT_EQ(settings.parity, Parity::none);
}

TEST_F(Rfc2217PortTest, OpeningAnswersSer2netsOwnRequestsOnce) {
  // What ser2net 4.3 sends as a client connects: WILL SGA, DO SGA, WILL
  // ECHO, DONT ECHO, DO BINARY, WILL BINARY, DO COM-PORT-OPTION.
  stream.arrive({0xFF, 0xFB, 0x03, 0xFF, 0xFD, 0x03, 0xFF, 0xFB, 0x01, 0xFF, 0xFE,
                 0x01, 0xFF, 0xFD, 0x00, 0xFF, 0xFB, 0x00, 0xFF, 0xFD, 0x2C},
                1);
  stream.answer(cat({kAskBaudrate, kAskParity}), cat({kBaud9600Confirmed, kParityNoneConfirmed}));
  ASSERT_TRUE(port.attach(stream, LineControl::rfc2217));
  // DO SGA, WILL SGA, DONT ECHO: the echo this link cannot live with is
  // refused; the rest answers the client's own requests and needs no reply.
  EXPECT_EQ(stream.sent(), cat({kClientOffers,
                                {0xFF, 0xFD, 0x03, 0xFF, 0xFB, 0x03, 0xFF, 0xFE, 0x01},
                                kAskBaudrate,
                                kAskParity}));
}

TEST_F(Rfc2217PortTest, ABannerBeforeTheOpeningEndsIsNotTheReaders) {
  stream.arrive(cat({{'h', 'e', 'l', 'l', 'o', '\r', '\n'}, kServerAgrees}));
  stream.answer(cat({kAskBaudrate, kAskParity}), cat({kBaud9600Confirmed, kParityNoneConfirmed}));
  ASSERT_TRUE(port.attach(stream, LineControl::rfc2217));
  std::uint8_t byte = 0;
  EXPECT_EQ(port.read({&byte, 1}), 0);
}

struct FailedOpening {
  const char* name;
  Bytes server_says;
  bool server_closes;
  int reason;
  std::uint32_t at_ms;
};

class Rfc2217Opening : public Rfc2217PortTest,
                       public ::testing::WithParamInterface<FailedOpening> {};

TEST_P(Rfc2217Opening, FailsWithTheReasonAndClosesTheConnection) {
  const FailedOpening& c = GetParam();
  if (!c.server_says.empty()) stream.arrive(c.server_says, 3);
  if (c.server_closes) stream.close_by_server(3);
  set_system_error(0);
  EXPECT_FALSE(port.attach(stream, LineControl::rfc2217));
  EXPECT_EQ(system_error(), c.reason);
  EXPECT_EQ(clock.now(), c.at_ms);
  EXPECT_TRUE(stream.closed);
  EXPECT_FALSE(port.is_open());
}

INSTANTIATE_TEST_SUITE_P(
    NetPort, Rfc2217Opening,
    ::testing::Values(FailedOpening{"ComPortOptionRefused",
                                    {0xFF, 0xFD, 0x00, 0xFF, 0xFB, 0x00, 0xFF, 0xFE, 0x2C},
                                    false,
                                    kOptionRefused,
                                    3},
                      FailedOpening{"BinaryRefused", {0xFF, 0xFC, 0x00}, false, kOptionRefused, 3},
                      FailedOpening{"SilentServer", {}, false, kTimedOut, 1000},
                      // ser2net's refusal of a second user, kickolduser off.
                      FailedOpening{"PortAlreadyInUse",
                                    cat({kServerAgrees,
                                         {'P', 'o', 'r', 't', ' ', 'a', 'l', 'r', 'e',  'a', 'd',
                                          'y', ' ', 'i', 'n', ' ', 'u', 's', 'e', '\r', '\n'}}),
                                    true, kConnectionReset, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Rfc2217PortTest, FirstSettingsSendTheWholeLineAndCountWhenConfirmed) {
  ASSERT_TRUE(open());
  stream.clear_sent();
  stream.answer(cat({kBaud9600, kDatasize8, kParityMark, kStopsize1}),
                cat({kBaud9600Confirmed, kDatasize8Confirmed, kParityMarkConfirmed,
                     kStopsize1Confirmed, server_answer(0x69, 0x01)}),
                5);
  const std::uint32_t start = clock.now();
  EXPECT_TRUE(port.apply_settings({9600, Parity::mark}));
  EXPECT_EQ(stream.sent(),
            cat({kBaud9600, kDatasize8, kParityMark, kStopsize1, kNoFlowControl, kDtrOff}));
  EXPECT_EQ(clock.now() - start, 5u);
}

TEST_F(Rfc2217PortTest, ABaudRateTheServerDoesNotConfirmFails) {
  ASSERT_TRUE(open());
  stream.answer(kBaud9600, cat({baudrate_answer(0x00, 0x00, 0x4B, 0x00), kDatasize8Confirmed,
                                kParityNoneConfirmed, kStopsize1Confirmed}));
  set_system_error(0);
  EXPECT_FALSE(port.apply_settings({9600, Parity::none}));
  EXPECT_EQ(system_error(), kSettingRefused);
}

struct ParitySwitch {
  const char* name;
  std::vector<Bytes> pieces;  // the server's answer, piece by piece, 4 ms apart
  bool in_force;
  std::uint32_t ms;  // virtual time the switch took
};

class Rfc2217ParitySwitch : public Rfc2217PortTest,
                            public ::testing::WithParamInterface<ParitySwitch> {};

// A switch of parity alone is queued for the next run, unawaited; it counts
// once confirm_settings() has the server's answer.
TEST_P(Rfc2217ParitySwitch, CountsOnlyWhenTheServerConfirmsIt) {
  open_configured(Parity::mark);
  EXPECT_TRUE(port.apply_settings({9600, Parity::space}));
  EXPECT_EQ(stream.sent(), Bytes{});
  std::uint32_t delay = 0;
  for (const Bytes& piece : GetParam().pieces) stream.arrive(piece, delay += 4);
  EXPECT_EQ(port.confirm_settings(), GetParam().in_force);
  EXPECT_EQ(stream.sent(), kParitySpace);
  EXPECT_EQ(since_start(), GetParam().ms);
}

INSTANTIATE_TEST_SUITE_P(
    NetPort, Rfc2217ParitySwitch,
    ::testing::Values(
        ParitySwitch{"Confirmed", {kParitySpaceConfirmed}, true, 4},
        ParitySwitch{"AnswerCutInTwo", {{0xFF, 0xFA, 0x2C}, {0x67, 0x05, 0xFF, 0xF0}}, true, 8},
        ParitySwitch{"AnswerCutAfterIac", {{0xFF, 0xFA, 0x2C, 0x67, 0x05, 0xFF}, {0xF0}}, true, 8},
        ParitySwitch{
            "NotificationFirst", {server_answer(0x6B, 0x30), kParitySpaceConfirmed}, true, 8},
        ParitySwitch{"ServerKeptMark", {kParityMarkConfirmed}, false, 4},
        ParitySwitch{"NoAnswer", {}, false, 1000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Rfc2217PortTest, SwitchingToTheParityInForceSendsNothing) {
  open_configured(Parity::mark);
  EXPECT_TRUE(port.apply_settings({9600, Parity::mark}));
  EXPECT_EQ(stream.sent(), Bytes{});
}

TEST_F(Rfc2217PortTest, ALateAnswerDoesNotConfirmTheNextSwitch) {
  open_configured(Parity::mark);
  EXPECT_TRUE(port.apply_settings({9600, Parity::space}));
  EXPECT_FALSE(port.confirm_settings());  // no answer within 1000 ms
  stream.clear_sent();
  stream.arrive(kParitySpaceConfirmed, 10);  // the late answer to the switch to space
  // After a failed switch the whole line is sent again, and confirmed.
  stream.answer(
      cat({kBaud9600, kDatasize8, kParityMark, kStopsize1}),
      cat({kBaud9600Confirmed, kDatasize8Confirmed, kParityMarkConfirmed, kStopsize1Confirmed}),
      20);
  EXPECT_TRUE(port.apply_settings({9600, Parity::mark}));
  EXPECT_EQ(stream.sent(),
            cat({kBaud9600, kDatasize8, kParityMark, kStopsize1, kNoFlowControl, kDtrOff}));
}

TEST_F(Rfc2217PortTest, DataCrossesWithFfDoubledOutAndUndoneIn) {
  open_configured(Parity::none);
  const Bytes out{0x02, 0xFF, 0x0D, 0x10, 0xFF};
  EXPECT_EQ(port.write(out), 5);
  EXPECT_EQ(stream.sent(), Bytes{});  // gathered until the run is handed over
  EXPECT_EQ(port.send_pending(), 0);
  EXPECT_EQ(stream.sent(), (Bytes{0x02, 0xFF, 0xFF, 0x0D, 0x10, 0xFF, 0xFF}));
  EXPECT_EQ(stream.sends, 1);

  // A modem state notification (107) in the middle is not data.
  stream.arrive({0x41, 0xFF, 0xFF, 0x0D, 0xFF, 0xFA, 0x2C, 0x6B, 0x00, 0xFF, 0xF0, 0x0A, 0xFF});
  stream.arrive({0xFF, 0x42}, 3);
  Bytes in(5);
  EXPECT_EQ(port.read(in), 5);
  EXPECT_EQ(in, (Bytes{0x41, 0xFF, 0x0D, 0x0A, 0xFF}));
  EXPECT_EQ(since_start(), 3u);
}

TEST_F(Rfc2217PortTest, ANegotiationWhileReadingIsAnsweredAtOnce) {
  open_configured(Parity::none);
  stream.arrive({0xFF, 0xFB, 0x01}, 1);  // WILL ECHO: refused, DONT ECHO
  stream.arrive({0x06}, 5);
  Bytes in(1);
  EXPECT_EQ(port.read(in), 1);
  EXPECT_EQ(stream.sent(), (Bytes{0xFF, 0xFE, 0x01}));
  EXPECT_EQ(stream.sent_at(0xFE), start_ms + 1);
}

TEST_F(Rfc2217PortTest, WhatTheSocketDidNotTakeStaysQueuedAndLeadsTheNextSend) {
  open_configured(Parity::none);
  stream.send_room = 1;
  const Bytes ff{0xFF};
  EXPECT_EQ(port.write(ff), 1);
  EXPECT_EQ(port.send_pending(), 1);  // the second half of the doubled 0xFF
  stream.send_room = 100;
  const Bytes next{0x01};
  EXPECT_EQ(port.write(next), 1);
  EXPECT_EQ(port.send_pending(), 0);
  EXPECT_EQ(stream.sent(), (Bytes{0xFF, 0xFF, 0x01}));
}

TEST_F(Rfc2217PortTest, AReadHandsTheGatheredRunOverBeforeItWaits) {
  open_configured(Parity::none);
  stream.answer({0x02}, {0x10}, 3);
  const Bytes stx{0x02};
  EXPECT_EQ(port.write(stx), 1);
  Bytes in(1);
  EXPECT_EQ(port.read(in), 1);
  EXPECT_EQ(in[0], 0x10);
  EXPECT_EQ(since_start(), 3u);
}

TEST_F(Rfc2217PortTest, PurgeGoesWithTheNextRunAndDropsWhatCameBeforeItsAnswer) {
  open_configured(Parity::none);
  stream.arrive({0xAA});  // already here
  stream.answer(cat({kPurgeBoth, {0x02}}), cat({{0xBB}, kPurgeConfirmed, {0xCC}}), 2);
  port.purge();
  EXPECT_EQ(stream.sent(), Bytes{});  // no round trip of its own
  EXPECT_EQ(since_start(), 0u);
  const Bytes stx{0x02};
  EXPECT_EQ(port.write(stx), 1);
  EXPECT_EQ(port.send_pending(), 0);
  EXPECT_EQ(stream.sent(), cat({kPurgeBoth, {0x02}}));
  EXPECT_EQ(stream.sends, 1);  // back to back, in one segment
  Bytes in(2);
  EXPECT_EQ(port.read(in), 1);
  EXPECT_EQ(in[0], 0xCC);
}

TEST_F(Rfc2217PortTest, DataCountsAgainWhenAPurgeIsNeverConfirmed) {
  open_configured(Parity::none);
  stream.arrive({0xBB}, 500);  // while the answer is awaited: stale
  stream.arrive({0xCC}, 1100);  // the answer is awaited no longer
  port.purge();
  Bytes in(1);
  EXPECT_EQ(port.read(in), 1);
  EXPECT_EQ(in[0], 0xCC);
  EXPECT_EQ(since_start(), 1100u);
}

struct ReadCase {
  const char* name;
  PortTimeouts timeouts;
  std::size_t count;
  std::vector<std::pair<std::uint32_t, Bytes>> arrivals;  // at ms from the start, bytes
  std::int32_t result;
  std::uint32_t ms;
};

class Rfc2217Read : public Rfc2217PortTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(Rfc2217Read, KeepsTheTimeoutsOfALocalPort) {
  open_configured(Parity::none);
  port.set_timeouts(GetParam().timeouts);
  for (const auto& [at, bytes] : GetParam().arrivals) stream.arrive(bytes, at);
  Bytes in(GetParam().count);
  EXPECT_EQ(port.read(in), GetParam().result);
  EXPECT_EQ(since_start(), GetParam().ms);
}

INSTANTIATE_TEST_SUITE_P(
    NetPort, Rfc2217Read,
    ::testing::Values(
        // 700 ms per byte plus 700 ms when nothing comes.
        ReadCase{"SilentOneByte", {700, 700, 700, 700, 700}, 1, {}, 0, 1400},
        ReadCase{"SilentFourBytes", {700, 700, 700, 700, 700}, 4, {}, 0, 3500},
        // Once bytes came, a gap of 700 ms ends the read.
        ReadCase{"GapAfterTwoBytes", {700, 700, 700, 700, 700}, 4, {{10, {1, 2}}}, 2, 710},
        ReadCase{"AllInTime", {700, 700, 700, 700, 700}, 3, {{10, {1}}, {600, {2, 3}}}, 3, 600},
        ReadCase{"ShortTimeouts", {50, 10, 20, 0, 0}, 2, {}, 0, 40}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Rfc2217PortTest, AWriteIntoAFullSocketGivesUpAfterItsTimeout) {
  open_configured(Parity::none);
  stream.send_room = 0;
  const Bytes one{0x02};
  port.set_timeouts({700, 700, 700, 700, 700});
  EXPECT_EQ(port.write(one), 1);  // taken, to go with the run
  EXPECT_EQ(port.send_pending(), 1);
  EXPECT_EQ(since_start(), 1400u);
  port.set_timeouts({700, 700, 700, 0, 700});  // the RS-485 profile
  EXPECT_EQ(port.send_pending(), 1);
  EXPECT_EQ(since_start(), 2100u);
}

// A command goes out behind the run written before it. When a stalled
// server leaves no room for that run, none of it is dropped silently: the
// connection counts as lost, and the next call says so.
TEST_F(Rfc2217PortTest, ARunThatNoLongerFitsBehindAStalledServerFailsTheConnection) {
  open_configured(Parity::none);
  port.set_timeouts({10, 10, 10, 10, 10});
  stream.send_room = 0;
  const Bytes block(600, 0x01);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(port.write(block), 600);
    EXPECT_GT(port.send_pending(), 0);  // queued, unsent
  }
  const Bytes run(1000, 0x01);
  EXPECT_EQ(port.write(run), 1000);  // gathered
  port.purge();                      // queues its command behind the run
  set_system_error(0);
  const Bytes next{0x02};
  EXPECT_EQ(port.write(next), -1);
  EXPECT_EQ(system_error(), kTimedOut);
  EXPECT_EQ(stream.sent(), Bytes{});
}

TEST_F(Rfc2217PortTest, ALostConnectionFailsEverythingAtOnceAndKeepsTheReason) {
  open_configured(Parity::none);
  stream.arrive({0x10});
  stream.close_by_server(5);
  Bytes in(2);
  EXPECT_EQ(port.read(in), 1);  // the byte that came before is not lost
  set_system_error(0);
  EXPECT_EQ(port.read(in), -1);
  EXPECT_EQ(system_error(), kConnectionReset);
  const std::uint32_t failed_at = clock.now();
  const Bytes out{0x02};
  set_system_error(0);
  EXPECT_EQ(port.write(out), -1);
  EXPECT_EQ(system_error(), kConnectionReset);
  EXPECT_FALSE(port.apply_settings({9600, Parity::mark}));
  LineSettings settings;
  EXPECT_FALSE(port.read_settings(settings));
  port.purge();
  EXPECT_EQ(clock.now(), failed_at);  // nothing waited
  EXPECT_TRUE(port.close());
  EXPECT_TRUE(stream.closed);
}

TEST_F(Rfc2217PortTest, AWriteToAServerThatLeftFails) {
  open_configured(Parity::none);
  stream.close_by_server(0);
  const Bytes out{0x02};
  EXPECT_EQ(port.write(out), 1);  // taken: the loss shows when the run goes
  set_system_error(0);
  EXPECT_EQ(port.send_pending(), -1);
  EXPECT_EQ(system_error(), kConnectionReset);
  EXPECT_EQ(port.write(out), -1);
}

class RawPortTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(port.attach(stream, LineControl::raw)); }
  VirtualClock clock;
  ScriptedStream stream{clock};
  net::NetSerialPort port;
};

TEST_F(RawPortTest, BytesPassUntouchedAndNothingElseIsSent) {
  EXPECT_TRUE(port.apply_settings({115200, Parity::none}));
  port.purge();
  const Bytes out{0xFF, 0x0D, 0x02};
  EXPECT_EQ(port.write(out), 3);
  EXPECT_EQ(port.send_pending(), 0);
  EXPECT_EQ(stream.sent(), out);
  stream.arrive({0xFF, 0xFA, 0x0D});
  Bytes in(3);
  EXPECT_EQ(port.read(in), 3);
  EXPECT_EQ(in, (Bytes{0xFF, 0xFA, 0x0D}));
}

TEST_F(RawPortTest, MarkAndSpaceParityAreRefused) {
  set_system_error(0);
  EXPECT_FALSE(port.apply_settings({9600, Parity::mark}));
  EXPECT_EQ(system_error(), kNoLineControl);
  EXPECT_FALSE(port.apply_settings({9600, Parity::space}));
  EXPECT_TRUE(port.apply_settings({9600, Parity::none}));
  EXPECT_EQ(stream.sent(), Bytes{});
}

TEST_F(RawPortTest, PurgeDropsWhatHasArrived) {
  stream.arrive({0x01, 0x02});
  port.purge();
  stream.arrive({0x03}, 5);
  Bytes in(1);
  EXPECT_EQ(port.read(in), 1);
  EXPECT_EQ(in[0], 0x03);
}

}  // namespace
}  // namespace tq::testing
