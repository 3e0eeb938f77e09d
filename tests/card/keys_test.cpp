/*
 * Checks authentication and key loading against a scripted reader: which frames go out, in what
 * order, and which status comes back. A load-key frame joins mode, sector, a six-byte guard and
 * the key, and load_payload builds the expected bytes for comparison. A refused load is followed
 * by a config frame and another try, up to three loads, whereas authentication is sent once and
 * its status passed on. Arguments that fail the checks must end the call before a frame is sent.
 */
#include <array>
#include <functional>

#include "card/card_fixture.h"
#include "card/sector_guard.h"
#include "link/commands.h"
#include "tqreader.h"

namespace tq::testing {
namespace {

using tq::testing::PrintTo;

using KeysTest = CardTest;

constexpr std::array<std::uint8_t, 6> kKey{0xA0, 0xA1, 0xA2, 0xB3, 0xC4, 0xFF};

// The index is not checked, so sector must lie inside kSectorGuards; the cases for sectors 16 and
// 255 write their zero guard out instead of calling this.
Bytes guard_bytes(std::uint8_t sector) {
  const SectorGuard guard = kSectorGuards[sector];
  return Bytes(guard.begin(), guard.end());
}

// The whole load-key payload for kKey.
Bytes load_payload(std::uint8_t mode, std::uint8_t sector, const Bytes& guard) {
  // The result has 18 bytes: mode, sector, six of guard, two zeros, six of key, two zeros. The key
  // therefore starts at offset 10.
  return Bytes{mode, sector} + guard + Bytes{0, 0} + Bytes(kKey.begin(), kKey.end()) + Bytes{0, 0};
}

TEST_F(KeysTest, ModeAboveSevenIsRefusedBeforeAnythingIsSent) {
  // The sector and key arguments are acceptable in all three calls, so the mode alone causes the
  // refusal; 8 is the first value out of range.
  const std::function<std::int16_t(std::uint8_t)> calls[] = {
      [](std::uint8_t mode) { return tq_authentication(dev, mode, 1); },
      [](std::uint8_t mode) { return tq_load_key(dev, mode, 1, kKey.data()); },
      [](std::uint8_t mode) { return tq_load_key_hex(dev, mode, 1, "A0A1A2B3C4FF"); },
  };
  for (const auto& call : calls) {
    EXPECT_EQ(call(8), TQ_ERR_PARAM);
    EXPECT_EQ(call(0xFF), TQ_ERR_PARAM);
  }
  EXPECT_TRUE(nothing_sent());
}

// Mode 7 is the highest accepted and sector 255 passes unchanged. Status 4 is returned without the
// config frame and repeat that tq_load_key would add.
TEST_F(KeysTest, AuthenticationSendsModeAndSectorWithoutRetry) {
  reader.answer(0).answer(4);
  EXPECT_EQ(tq_authentication(dev, 7, 255), TQ_OK);
  EXPECT_EQ(tq_authentication(dev, 0, 3), 4);
  EXPECT_EQ(commands(), (Bytes{cmd::kAuthentication, cmd::kAuthentication}));
  EXPECT_EQ(reader.requests()[0].payload, (Bytes{7, 255}));
  EXPECT_EQ(reader.requests()[1].payload, (Bytes{0, 3}));
}

struct LoadPayloadCase {
  std::uint8_t mode;
  std::uint8_t sector;
  Bytes guard;
};

// Sectors 0, 3 and 15 take their table entry, while 16 and 255 lie past the table and get six zero
// bytes. Requests pile up over the loop, so back() is the frame of the current case.
TEST_F(KeysTest, LoadKeyCarriesTheSectorsGuardAndTheKey) {
  const LoadPayloadCase cases[] = {
      {0, 0, guard_bytes(0)}, {7, 3, guard_bytes(3)}, {2, 15, guard_bytes(15)},
      {1, 16, Bytes(6, 0)},   {5, 255, Bytes(6, 0)},
  };
  for (const LoadPayloadCase& c : cases) {
    SCOPED_TRACE(c.sector);
    reader.answer(0);
    EXPECT_EQ(tq_load_key(dev, c.mode, c.sector, kKey.data()), TQ_OK);
    EXPECT_EQ(reader.requests().back().command, cmd::kLoadKey);
    EXPECT_EQ(reader.requests().back().payload, load_payload(c.mode, c.sector, c.guard));
  }
}

// Each pair is compared once. If two sectors shared a guard, the payload tests could not notice
// that the wrong entry was picked.
TEST_F(KeysTest, GuardTableHasSixteenDistinctEntries) {
  for (std::size_t a = 0; a < kSectorGuards.size(); ++a) {
    for (std::size_t b = a + 1; b < kSectorGuards.size(); ++b) {
      EXPECT_NE(kSectorGuards[a], kSectorGuards[b]) << a << " and " << b;
    }
  }
}

TEST_F(KeysTest, LoadKeyHexReadsTwelveDigitsInEitherCase) {
  reader.answer(0).answer(0);
  EXPECT_EQ(tq_load_key_hex(dev, 1, 2, "a0a1a2b3c4ff"), TQ_OK);
  EXPECT_EQ(tq_load_key_hex(dev, 1, 2, "A0A1A2B3C4FF and more"), TQ_OK);
  ASSERT_EQ(reader.requests().size(), 2u);
  for (const Request& request : reader.requests()) {
    EXPECT_EQ(request.payload, load_payload(1, 2, guard_bytes(2)));
  }
}

// The texts with a G or a space have the full twelve characters, so length alone does not decide.
TEST_F(KeysTest, LoadKeyHexRefusesTextThatIsNotTwelveDigits) {
  for (const char* text : {"A0A1A2B3C4F", "A0A1A2B3C4FG", "A0A1A2 3C4FF", ""}) {
    EXPECT_EQ(tq_load_key_hex(dev, 1, 2, text), TQ_ERR_PARAM) << text;
  }
  EXPECT_TRUE(nothing_sent());
}

// The statuses answer both kinds of frame in turn, load then config, and so match the commands one
// for one.
struct LoadRetryCase {
  const char* name;
  std::vector<std::uint8_t> statuses;  // in the order the reader answers
  Bytes commands;
  std::int16_t result;
};

class LoadKeyRetryTest : public CardTest, public ::testing::WithParamInterface<LoadRetryCase> {};

TEST_P(LoadKeyRetryTest, ConfiguresTheReaderAfterEachRefusal) {
  for (std::uint8_t status : GetParam().statuses) reader.answer(status);
  EXPECT_EQ(tq_load_key(dev, 1, 4, kKey.data()), GetParam().result);
  EXPECT_EQ(commands(), GetParam().commands);
  for (const Request& request : reader.requests()) {
    if (request.command == cmd::kConfig) {
      EXPECT_EQ(request.payload, (Bytes{0, 0}));
    }
    if (request.command == cmd::kLoadKey) {
      EXPECT_EQ(request.payload, load_payload(1, 4, guard_bytes(4)));
    }
  }
}

constexpr std::uint8_t L = cmd::kLoadKey;
constexpr std::uint8_t C = cmd::kConfig;

// With AllRefused the last load's status 5 is the result, although a successful config follows it.
// With ConfigRefused the config's own status 9 replaces the load's 3 and ends the retries.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadKeyRetryTest,
    ::testing::Values(LoadRetryCase{"Accepted", {0}, {L}, TQ_OK},
                      LoadRetryCase{"SecondAccepted", {3, 0, 0}, {L, C, L}, TQ_OK},
                      LoadRetryCase{"ThirdAccepted", {3, 0, 4, 0, 0}, {L, C, L, C, L}, TQ_OK},
                      LoadRetryCase{"AllRefused", {3, 0, 4, 0, 5, 0}, {L, C, L, C, L, C}, 5},
                      LoadRetryCase{"ConfigRefused", {3, 9}, {L, C}, 9}),
    CaseName{});

// Retrying is for statuses the reader sends; when no answer comes, the link error is the result.
TEST_F(KeysTest, LoadKeyLinkFailureEndsAtOnce) {
  reader_goes_silent();
  EXPECT_EQ(tq_load_key(dev, 1, 4, kKey.data()), TQ_ERR_LINK);
  EXPECT_TRUE(reader.requests().empty());
}

}  // namespace
}  // namespace tq::testing
