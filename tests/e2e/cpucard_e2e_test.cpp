// The contact-card exports through the real library against the simulated
// reader: a T=0 card takes APDUs as they are, a T=1 card only information
// blocks whose N(S) alternates, so a wrong sequence bit shows as a refused
// block instead of a status word.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cards/status_bytes.h"
#include "e2e/sim_fixture.h"
#include "link/commands.h"
#include "tqreader.h"

namespace tq::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Drives the contact-card calls on an open device and checks both what the caller gets and, in
// three tests, what the simulated reader recorded. Each test resets the card first, then sends
// commands, mostly through apdu(). The two derived fixtures differ only in the card kind handed to
// the simulator, so challenge_then_select() runs unchanged for both protocols. Recorded exchanges
// add up over a test, so apdu_payloads() also returns those sent inside helpers.
const Bytes kGetChallenge{0x00, 0x84, 0x00, 0x00, 0x08};
const Bytes kSelectApplication{0x00, 0xA4, 0x04, 0x00, 0x07, 0xA0,
                               0x00, 0x00, 0x00, 0x01, 0x54, 0x51};
const Bytes kStatusOk{0x90, 0x00};

// at(0) relies on default options already holding one station; with an empty list it would throw.
sim::Options with_cpu_card(sim::CpuCardKind kind) {
  sim::Options options;
  options.stations.at(0).cpu_card = kind;
  return options;
}

class CpuCardEndToEndTest : public SimReaderTest {
 protected:
  explicit CpuCardEndToEndTest(sim::CpuCardKind kind) : SimReaderTest(with_cpu_card(kind)) {}

  Bytes reset_card() {
    std::uint8_t length = 0;
    std::array<std::uint8_t, 251> atr{};
    // EXPECT, since a fatal assertion cannot be used in a function that returns a value.
    EXPECT_EQ(tq_cpureset(dev, &length, atr.data()), TQ_OK);
    return Bytes(atr.begin(), atr.begin() + length);
  }

  // Sends one APDU; the response with its status word, or nothing on failure.
  Bytes apdu(const Bytes& command) {
    std::uint8_t length = 0;
    std::array<std::uint8_t, 251> response{};
    // The length goes out as one byte, so the cast would cut a command of more than 255 bytes; the
    // longest here has 12.
    const std::int16_t result = tq_cpuapdu(dev, static_cast<std::uint8_t>(command.size()),
                                           command.data(), &length, response.data());
    EXPECT_EQ(result, TQ_OK);
    if (result != TQ_OK) return {};
    return Bytes(response.begin(), response.begin() + length);
  }

  static Bytes status_word(const Bytes& response) {
    // Keeps end() - 2 inside the vector; the empty result of a failed apdu() comes back empty and
    // so differs from 90 00.
    if (response.size() < 2) return response;
    return Bytes(response.end() - 2, response.end());
  }

  Bytes last_challenge() {
    return reader([](sim::Reader& r) { return r.cpu_card().application().last_challenge(); });
  }

  // GET CHALLENGE gives the card's eight random bytes and 90 00; SELECT of
  // the application gives 90 00 alone.
  void challenge_then_select() {
    const Bytes challenge = apdu(kGetChallenge);
    // Fatal, because the copy below needs eight bytes. It leaves only this helper; the calling
    // test goes on with its next line.
    ASSERT_EQ(challenge.size(), 10u);
    EXPECT_EQ(status_word(challenge), kStatusOk);
    EXPECT_EQ(Bytes(challenge.begin(), challenge.begin() + 8), last_challenge());
    EXPECT_EQ(apdu(kSelectApplication), kStatusOk);
  }

  // The payloads of the card exchanges the reader carried, in order.
  std::vector<Bytes> apdu_payloads() {
    return reader([](sim::Reader& r) {
      std::vector<Bytes> payloads;
      for (const sim::Exchange& exchange : r.exchanges()) {
        if (exchange.command == cmd::kCpuApdu) payloads.push_back(exchange.payload);
      }
      return payloads;
    });
  }
};

class CpuCardT0Test : public CpuCardEndToEndTest {
 protected:
  CpuCardT0Test() : CpuCardEndToEndTest(sim::CpuCardKind::t0) {}
};

class CpuCardT1Test : public CpuCardEndToEndTest {
 protected:
  CpuCardT1Test() : CpuCardEndToEndTest(sim::CpuCardKind::t1) {}
};

TEST_F(CpuCardT0Test, ExchangesApdusAsTheyAre) {
  EXPECT_EQ(reset_card(), Bytes(std::begin(sim::kAtrT0), std::end(sim::kAtrT0)));

  challenge_then_select();

  const std::vector<Bytes> payloads = apdu_payloads();
  ASSERT_EQ(payloads.size(), 2u);
  // The payload is a length byte, 05, and then the five command bytes unchanged.
  EXPECT_EQ(payloads[0], (Bytes{0x05, 0x00, 0x84, 0x00, 0x00, 0x08}));
  EXPECT_EQ(payloads[1].size(), kSelectApplication.size() + 1);
}

TEST_F(CpuCardT1Test, WrapsApdusInBlocksWithAlternatingSequenceBit) {
  EXPECT_EQ(reset_card(), Bytes(std::begin(sim::kAtrT1), std::end(sim::kAtrT1)));

  challenge_then_select();
  EXPECT_EQ(status_word(apdu(kGetChallenge)), kStatusOk);

  const std::vector<Bytes> payloads = apdu_payloads();
  ASSERT_EQ(payloads.size(), 3u);
  // After the length byte 09 comes a T=1 block: node address 00, control byte 00, information
  // length 05, the command, and the XOR of all of these, 05 ^ 84 ^ 08 = 89.
  EXPECT_EQ(payloads[0], (Bytes{0x09, 0x00, 0x00, 0x05, 0x00, 0x84, 0x00, 0x00, 0x08, 0x89}));
  // Index 2 is the control byte, where bit 0x40 carries N(S): 0 for the first block, 1 for the
  // second, 0 again for the third.
  EXPECT_EQ(payloads[1][2], 0x40);
  EXPECT_EQ(payloads[2][2], 0x00);
}

TEST_F(CpuCardT1Test, ResetRestartsTheSequence) {
  reset_card();
  EXPECT_EQ(status_word(apdu(kGetChallenge)), kStatusOk);
  reset_card();
  EXPECT_EQ(status_word(apdu(kGetChallenge)), kStatusOk);
  const std::vector<Bytes> payloads = apdu_payloads();
  ASSERT_EQ(payloads.size(), 2u);
  // Without the restart this second block would carry 40.
  EXPECT_EQ(payloads[1][2], 0x00);
}

TEST_F(CpuCardT1Test, HexTwinsCarryTextBothWays) {
  std::uint8_t atr_length = 0;
  // Two digits for each of 251 bytes and a closing NUL make 503.
  std::array<char, 503> atr_text{};
  ASSERT_EQ(tq_cpureset_hex(dev, &atr_length, atr_text.data()), TQ_OK);
  EXPECT_EQ(atr_length, sizeof sim::kAtrT1);
  std::string expected;
  for (std::uint8_t byte : sim::kAtrT1) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    expected += kDigits[byte >> 4];
    expected += kDigits[byte & 0x0F];
  }
  EXPECT_EQ(std::string(atr_text.data()), expected);

  // READ BINARY of 4 bytes from the file of short identifier 1.
  std::uint8_t length = 0;
  std::array<char, 503> text{};
  // The length argument counts bytes, so 5 stands for ten digits.
  ASSERT_EQ(tq_cpuapdu_hex(dev, 5, "00b0810004", &length, text.data()), TQ_OK);
  // Four data bytes and two status bytes, counted as bytes although the text has twelve
  // characters.
  EXPECT_EQ(length, 6);
  EXPECT_EQ(std::string(text.data()), "000102039000");
}

TEST_F(CpuCardT1Test, PoweredDownCardIsReportedByTheReader) {
  reset_card();
  ASSERT_EQ(tq_cpudown(dev), TQ_OK);
  // A marker value: finding it unchanged below shows that a failed call leaves the caller's length
  // alone.
  std::uint8_t length = 0xAA;
  std::array<std::uint8_t, 251> response{};
  EXPECT_EQ(tq_cpuapdu(dev, static_cast<std::uint8_t>(kGetChallenge.size()), kGetChallenge.data(),
                       &length, response.data()),
            sim::status::kNoCpuCard);
  EXPECT_EQ(length, 0xAA);
}

}  // namespace
}  // namespace tq::testing
