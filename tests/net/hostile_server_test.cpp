// The network port against a server that floods, sends garbage, cuts or
// never ends its Telnet sequences, or trickles one byte at a time, before
// and after the opening: every call ends within its own bound on the
// virtual clock, and what the port sends back stays bounded.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "link/backends/net/net_serial_port.h"
#include "net/hostile_stream.h"
#include "net/net_port_fixture.h"

namespace tq::testing {
namespace {

using net::LineControl;
using Pattern = HostileStream::Pattern;

// The port's own bounds (net_serial_port.h and the time-outs of a Windows
// COM port): a server answer within 1000 ms, reads of n bytes within
// 700 * n + 700 ms under the default time-outs.
constexpr std::uint32_t kAnswerMs = 1000;
constexpr std::uint32_t kReadBytes = 16;
constexpr std::uint32_t kReadBoundMs = 700 * kReadBytes + 700;
// The port's own commands and data take a few hundred bytes; beyond them it
// sends only replies to the server's negotiations, each no longer than the
// request it answers: never more than the server sent, or a flood of
// requests would be answered with a bigger one.
constexpr std::uint64_t kOwnBytes = 4096;

std::uint8_t data_byte(std::uint64_t) {
  return 0x55;
}
// A linear congruential sequence: every byte value, IAC among them.
std::uint8_t garbage(std::uint64_t index) {
  return static_cast<std::uint8_t>((index * 1103515245ULL + 12345ULL) >> 16);
}
// IAC SB COM-PORT-OPTION, then a body that never reaches IAC SE.
std::uint8_t endless_subnegotiation(std::uint64_t index) {
  static const std::uint8_t kStart[] = {0xFF, 0xFA, 0x2C};
  return index < 3 ? kStart[index] : 0x01;
}
// IAC WILL ECHO, IAC DO ECHO, over and over.
std::uint8_t negotiation_flood(std::uint64_t index) {
  static const std::uint8_t kCycle[] = {0xFF, 0xFB, 0x01, 0xFF, 0xFD, 0x01};
  return kCycle[index % 6];
}
// A lone IAC, or IAC SB COM-PORT-OPTION with a command byte, then silence.
std::uint8_t cut_sequence(std::uint64_t index) {
  static const std::uint8_t kCut[] = {0xFF, 0xFA, 0x2C, 0x01};
  return kCut[index % 4];
}

enum class Call : std::uint8_t { purge, read, write, apply_settings };

struct HostileCase {
  const char* name;
  LineControl control;
  Pattern pattern;
  std::uint64_t limit;
  std::size_t per_piece;
  std::uint32_t gap_ms;
  Call call;
};

void PrintTo(const HostileCase& c, std::ostream* out) {
  *out << c.name;
}

std::string case_name(const ::testing::TestParamInfo<HostileCase>& info) {
  return info.param.name;
}

constexpr auto kEndless = std::numeric_limits<std::uint64_t>::max();

// After the opening: the server's agreement and its settings, then the
// hostile part.
class HostileAfterOpening : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileAfterOpening, EveryCallEndsWithinItsBound) {
  const HostileCase& c = GetParam();
  VirtualClock clock;
  HostileStream stream(clock, c.pattern);
  stream.limit = c.limit;
  stream.per_piece = c.per_piece;
  stream.gap_ms = c.gap_ms;
  if (c.control == LineControl::rfc2217) {
    stream.script = {kServerAgrees, cat({kBaud9600Confirmed, kParityNoneConfirmed})};
  }
  net::NetSerialPort port;
  ASSERT_TRUE(port.attach(stream, c.control));

  const std::uint32_t start = clock.now();
  std::uint32_t bound = 0;
  switch (c.call) {
    case Call::purge:
      port.purge();
      bound = kAnswerMs;
      break;
    case Call::read: {
      std::vector<std::uint8_t> in(kReadBytes);
      port.read(in);
      bound = kReadBoundMs;
      break;
    }
    case Call::write: {
      const std::vector<std::uint8_t> out(kReadBytes, 0x02);
      port.write(out);
      bound = 700 * kReadBytes + 700;
      break;
    }
    case Call::apply_settings:
      port.apply_settings({9600, Parity::none});
      bound = 2 * kAnswerMs;
      break;
  }
  EXPECT_LE(clock.now() - start, bound);
  EXPECT_FALSE(stream.ran_away) << "the call did not end";
  EXPECT_LE(stream.sent_by_client, stream.received_by_client + kOwnBytes);
  // And the port is still usable by the next call, within its bound again.
  const std::uint32_t again = clock.now();
  port.purge();
  EXPECT_LE(clock.now() - again, kAnswerMs);
}

std::vector<HostileCase> after_opening_cases() {
  std::vector<HostileCase> cases;
  const struct {
    const char* name;
    Pattern pattern;
    std::uint64_t limit;
    std::size_t per_piece;
    std::uint32_t gap_ms;
  } servers[] = {
      {"Flood", data_byte, kEndless, 512, 1},
      {"Garbage", garbage, kEndless, 512, 1},
      {"EndlessSubnegotiation", endless_subnegotiation, kEndless, 512, 1},
      {"NegotiationFlood", negotiation_flood, kEndless, 512, 1},
      {"CutSequence", cut_sequence, 4, 512, 1},
      {"LoneIac", cut_sequence, 1, 512, 1},
      {"Trickle", data_byte, kEndless, 1, 5},
  };
  const struct {
    const char* name;
    Call call;
  } calls[] = {{"Purge", Call::purge},
               {"Read", Call::read},
               {"Write", Call::write},
               {"Settings", Call::apply_settings}};
  static std::vector<std::string> names;
  names.reserve(64);
  for (const LineControl control : {LineControl::raw, LineControl::rfc2217}) {
    for (const auto& server : servers) {
      for (const auto& call : calls) {
        names.push_back(std::string(control == LineControl::raw ? "Raw" : "Rfc2217") + server.name +
                        call.name);
        cases.push_back({names.back().c_str(), control, server.pattern, server.limit,
                         server.per_piece, server.gap_ms, call.call});
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Servers, HostileAfterOpening, ::testing::ValuesIn(after_opening_cases()),
                         case_name);

// Before the opening: the server never agrees, it only sends. The opening
// ends within its two answer time-outs and reports the failure.
class HostileBeforeOpening : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileBeforeOpening, OpeningEndsWithinItsBound) {
  const HostileCase& c = GetParam();
  VirtualClock clock;
  HostileStream stream(clock, c.pattern);
  stream.limit = c.limit;
  stream.per_piece = c.per_piece;
  stream.gap_ms = c.gap_ms;
  net::NetSerialPort port;
  EXPECT_FALSE(port.attach(stream, LineControl::rfc2217));
  EXPECT_LE(clock.now(), 2 * kAnswerMs);
  EXPECT_FALSE(stream.ran_away) << "the opening did not end";
  EXPECT_LE(stream.sent_by_client, stream.received_by_client + kOwnBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, HostileBeforeOpening,
    ::testing::Values(
        HostileCase{"Flood", LineControl::rfc2217, data_byte, kEndless, 512, 1, Call::purge},
        HostileCase{"Garbage", LineControl::rfc2217, garbage, kEndless, 512, 1, Call::purge},
        HostileCase{"EndlessSubnegotiation", LineControl::rfc2217, endless_subnegotiation, kEndless,
                    512, 1, Call::purge},
        HostileCase{"NegotiationFlood", LineControl::rfc2217, negotiation_flood, kEndless, 512, 1,
                    Call::purge},
        HostileCase{"CutSequence", LineControl::rfc2217, cut_sequence, 4, 512, 1, Call::purge},
        HostileCase{"Trickle", LineControl::rfc2217, data_byte, kEndless, 1, 5, Call::purge}),
    case_name);

}  // namespace
}  // namespace tq::testing
