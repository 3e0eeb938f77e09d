/*
 * Checks tq_changeb3, which packs two keys, four access codes and a user byte into a 16-byte
 * sector trailer and sends it as one write. The change helper fixes the device and keys, so tests
 * vary only the sector, codes and user byte.
 */
#include <array>

#include "card/card_fixture.h"
#include "link/commands.h"
#include "tqreader.h"

namespace tq::testing {
namespace {

using SectorTrailerTest = CardTest;

constexpr std::array<std::uint8_t, 6> kKeyA{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
constexpr std::array<std::uint8_t, 6> kKeyB{0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};

std::int16_t change(std::uint8_t sector, std::array<std::uint8_t, 4> codes,
                    std::uint8_t user_byte = 0x69) {
  return tq_changeb3(80, sector, kKeyA.data(), codes[0], codes[1], codes[2], codes[3], user_byte,
                     kKeyB.data());
}

struct AccessCase {
  std::array<std::uint8_t, 4> codes;
  Bytes access;
};

TEST_F(SectorTrailerTest, AccessCodesBecomeTheThreeAccessBytes) {
  // Bits 2, 1 and 0 of the four codes are gathered into one nibble each, the first code lowest.
  // For {1, 2, 3, 4} the nibbles are 8, 6 and 5, giving NOT 6 and NOT 8 (0x97), 8 and NOT 5
  // (0x8A), 5 and 6 (0x56).
  const AccessCase cases[] = {
      {{0, 0, 0, 1}, {0xFF, 0x07, 0x80}},     // transport configuration
      {{0, 0, 0, 0}, {0xFF, 0x0F, 0x00}},     //
      {{7, 7, 7, 7}, {0x00, 0xF0, 0xFF}},     //
      {{1, 2, 3, 4}, {0x97, 0x8A, 0x56}},     // each bit in its own place
      {{0, 1, 7, 7}, {0x33, 0xC1, 0xEC}},     //
      {{8, 9, 15, 255}, {0x33, 0xC1, 0xEC}},  // only the low three bits count
  };
  for (const AccessCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.codes));
    reader.answer(0);
    EXPECT_EQ(change(1, c.codes), TQ_OK);
    const Bytes& payload = reader.requests().back().payload;
    ASSERT_EQ(payload.size(), 17u);
    // Offset 7 skips the block number and the six bytes of key A.
    EXPECT_EQ(Bytes(payload.begin() + 7, payload.begin() + 10), c.access);
  }
}

TEST_F(SectorTrailerTest, TrailerHoldsKeyAAccessBytesUserByteAndKeyB) {
  reader.answer(0);
  EXPECT_EQ(change(5, {0, 0, 0, 1}, 0x69), TQ_OK);
  EXPECT_EQ(only_request().command, cmd::kWrite);
  EXPECT_EQ(only_request().payload,
            (Bytes{23} + Bytes(kKeyA.begin(), kKeyA.end()) + Bytes{0xFF, 0x07, 0x80, 0x69} +
             Bytes(kKeyB.begin(), kKeyB.end())));
}

TEST_F(SectorTrailerTest, TrailerBlockIsTheSectorsLastInEightBits) {
  // The block is sector * 4 + 3 in eight bits: 63 gives 255, and 64 gives 259, which wraps to 3.
  const std::array<std::array<std::uint8_t, 2>, 5> cases{
      {{0, 3}, {5, 23}, {15, 63}, {63, 255}, {64, 3}}};
  for (const auto& [sector, block] : cases) {
    reader.answer(0);
    EXPECT_EQ(change(sector, {0, 0, 0, 1}), TQ_OK);
    EXPECT_EQ(reader.requests().back().payload.front(), block) << int{sector};
  }
}

TEST_F(SectorTrailerTest, ReturnsTheWritesResult) {
  reader.answer(0x0A);
  EXPECT_EQ(change(2, {0, 0, 0, 1}), 0x0A);
  reader_goes_silent();
  EXPECT_EQ(change(2, {0, 0, 0, 1}), TQ_ERR_LINK);
}

}  // namespace
}  // namespace tq::testing
