// The Telnet layer on its own: 0xFF doubled out and undone in, commands cut
// anywhere across reads, and option negotiation that answers each request
// once and never loops. Byte values are those of RFC 854 (IAC 255, SB 250,
// SE 240, WILL 251, WONT 252, DO 253, DONT 254) and the option numbers of
// RFC 856 (binary 0), 857 (echo 1), 858 (suppress go-ahead 3), 2217 (44).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/backends/net/telnet/telnet_codec.h"
#include "link/backends/net/telnet/telnet_options.h"

namespace tq::net::telnet {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(TelnetEscape, DoublesEveryFfAndNothingElse) {
  const Bytes data{0x02, 0xFF, 0x0D, 0x00, 0xFF, 0xFF, 0x10};
  Bytes out(2 * data.size());
  out.resize(escape(data, out));
  EXPECT_EQ(out, (Bytes{0x02, 0xFF, 0xFF, 0x0D, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x10}));
}

// Records what the decoder reports, in order, as text.
class Transcript final : public DecoderListener {
 public:
  void on_data(std::uint8_t byte) override { data.push_back(byte); }
  void on_negotiation(std::uint8_t verb, std::uint8_t option) override {
    events += "neg " + std::to_string(verb) + " " + std::to_string(option) + ";";
  }
  void on_subnegotiation(std::span<const std::uint8_t> body) override {
    events += "sb";
    for (std::uint8_t byte : body) events += " " + std::to_string(byte);
    events += ";";
  }
  Bytes data;
  std::string events;
};

// Data with a doubled FF and a CR, a WILL, a SET-PARITY answer whose value
// is a doubled FF, a NOP, data again.
const Bytes kStream{0x41, 0xFF, 0xFF, 0x0D, 0x00, 0xFF, 0xFB, 0x03, 0xFF, 0xFA,
                    0x2C, 0x67, 0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xF1, 0x42};
const Bytes kData{0x41, 0xFF, 0x0D, 0x00, 0x42};
const std::string kEvents = "neg 251 3;sb 44 103 255;";

TEST(TelnetDecoder, SplitsDataFromCommands) {
  Decoder decoder;
  Transcript seen;
  decoder.feed(kStream, seen);
  EXPECT_EQ(seen.data, kData);
  EXPECT_EQ(seen.events, kEvents);
}

TEST(TelnetDecoder, GivesTheSameWhereverTheStreamIsCut) {
  for (std::size_t cut = 1; cut < kStream.size(); ++cut) {
    Decoder decoder;
    Transcript seen;
    decoder.feed({kStream.data(), cut}, seen);
    decoder.feed({kStream.data() + cut, kStream.size() - cut}, seen);
    EXPECT_EQ(seen.data, kData) << "cut after byte " << cut;
    EXPECT_EQ(seen.events, kEvents) << "cut after byte " << cut;
  }
  Decoder decoder;
  Transcript seen;
  for (std::uint8_t byte : kStream) decoder.feed({&byte, 1}, seen);
  EXPECT_EQ(seen.data, kData);
  EXPECT_EQ(seen.events, kEvents);
}

TEST(TelnetDecoder, SkipsASubnegotiationTooLongToHoldAndReadsOn) {
  Bytes stream{0xFF, 0xFA, 0x2C, 0x64};  // a server signature text
  stream.insert(stream.end(), 100, 'x');
  stream.insert(stream.end(), {0xFF, 0xF0, 0x10});
  Decoder decoder;
  Transcript seen;
  decoder.feed(stream, seen);
  EXPECT_EQ(seen.events, "");
  EXPECT_EQ(seen.data, (Bytes{0x10}));
}

Bytes bytes_of(const Reply& reply) {
  return Bytes(reply.bytes.begin(), reply.bytes.begin() + reply.size);
}

// The client of the network port: takes binary and suppress-go-ahead from
// the server; performs binary, suppress-go-ahead and the COM port option.
OptionTable client_options() {
  return OptionTable({0, 3}, {0, 3, 44});
}

struct NegotiationCase {
  const char* name;
  std::uint8_t verb;
  std::uint8_t option;
  Bytes reply;
  bool refusal;
};

class ServerRequest : public ::testing::TestWithParam<NegotiationCase> {};

TEST_P(ServerRequest, IsAnsweredWithoutLooping) {
  OptionTable options = client_options();
  const NegotiationCase& c = GetParam();
  EXPECT_EQ(bytes_of(options.receive(c.verb, c.option)), c.reply);
  // An agreed option asked for again is not answered again; a refusal is
  // repeated, since a peer never answers a refusal of what is already off.
  EXPECT_EQ(bytes_of(options.receive(c.verb, c.option)), c.refusal ? c.reply : Bytes{});
}

INSTANTIATE_TEST_SUITE_P(
    Telnet, ServerRequest,
    ::testing::Values(NegotiationCase{"WillBinaryIsTaken", 0xFB, 0, {0xFF, 0xFD, 0}, false},
                      NegotiationCase{
                          "WillSuppressGoAheadIsTaken", 0xFB, 3, {0xFF, 0xFD, 3}, false},
                      NegotiationCase{"WillEchoIsRefused", 0xFB, 1, {0xFF, 0xFE, 1}, true},
                      NegotiationCase{"DoComPortIsDone", 0xFD, 44, {0xFF, 0xFB, 44}, false},
                      NegotiationCase{"DoTerminalTypeIsRefused", 0xFD, 24, {0xFF, 0xFC, 24}, true},
                      NegotiationCase{"DontEchoNeedsNoAnswer", 0xFE, 1, {}, false},
                      NegotiationCase{"WontBinaryNeedsNoAnswer", 0xFC, 0, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TelnetOptions, AnAnswerToOurRequestIsNotAnsweredBack) {
  OptionTable options = client_options();
  EXPECT_EQ(bytes_of(options.offer(44)), (Bytes{0xFF, 0xFB, 44}));
  EXPECT_EQ(bytes_of(options.ask_server(0)), (Bytes{0xFF, 0xFD, 0}));
  EXPECT_EQ(bytes_of(options.offer(44)), Bytes{});  // already asked
  EXPECT_EQ(bytes_of(options.receive(0xFD, 44)), Bytes{});
  EXPECT_EQ(bytes_of(options.receive(0xFB, 0)), Bytes{});
  EXPECT_TRUE(options.client_on(44));
  EXPECT_TRUE(options.server_on(0));
}

TEST(TelnetOptions, ARefusalOfOurRequestIsRemembered) {
  OptionTable options = client_options();
  options.offer(44);
  EXPECT_EQ(bytes_of(options.receive(0xFE, 44)), Bytes{});
  EXPECT_TRUE(options.refused(44));
  EXPECT_FALSE(options.client_on(44));
}

TEST(TelnetOptions, AnOptionTurnedOffByTheServerIsAcknowledged) {
  OptionTable options = client_options();
  options.receive(0xFB, 3);
  EXPECT_EQ(bytes_of(options.receive(0xFC, 3)), (Bytes{0xFF, 0xFE, 3}));
  EXPECT_FALSE(options.server_on(3));
}

}  // namespace
}  // namespace tq::net::telnet
