// The storage card's answer to reset, against ATRs as PC/SC part 3 readers
// report them for these cards.
#include <gtest/gtest.h>

#include <vector>

#include "picc_atr.h"

namespace tq::pcsc {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The card's name sits in bytes 13 and 14, here 00 01, and the last byte is the XOR of bytes 1 to
// 18, here 6A.
const Bytes kMifare1KAtr{0x3B, 0x8F, 0x80, 0x01, 0x80, 0x4F, 0x0C, 0xA0, 0x00, 0x00,
                         0x03, 0x06, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x6A};
// Only the name and the check byte differ from the 1K card: 01 becomes 02, so 6A becomes 69.
const Bytes kMifare4KAtr{0x3B, 0x8F, 0x80, 0x01, 0x80, 0x4F, 0x0C, 0xA0, 0x00, 0x00,
                         0x03, 0x06, 0x03, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x69};

TEST(PiccAtrTest, MatchesTheKnownAtrsOfOneAndFourK) {
  EXPECT_EQ(storage_card_atr(kMifare1K), kMifare1KAtr);
  EXPECT_EQ(storage_card_atr(kMifare4K), kMifare4KAtr);
}

// The sum starts at index 1 because the leading 3B is not covered by the check byte.
TEST(PiccAtrTest, CheckByteMakesTheAtrXorToZeroFromT0) {
  const Bytes atr = storage_card_atr(kMifareMini);
  std::uint8_t sum = 0;
  for (std::size_t i = 1; i < atr.size(); ++i) sum ^= atr[i];
  EXPECT_EQ(sum, 0);
  EXPECT_EQ(atr[13], 0x00);
  EXPECT_EQ(atr[14], 0x26);
}

struct NameCase {
  std::uint8_t sak;
  std::uint16_t atqa;
  std::uint16_t name;
};

// SAK 08 means 1K even with ATQA 0002, which under SAK 00 names a 4K card. The last case, SAK 20
// with ATQA 0344, falls back to 1K.
TEST(PiccAtrTest, NamesTheCardBySakThenByAtqa) {
  const NameCase cases[] = {{0x08, 0x0002, kMifare1K},   {0x18, 0x0004, kMifare4K},
                            {0x09, 0x0004, kMifareMini}, {0x00, 0x0002, kMifare4K},
                            {0x00, 0x0004, kMifare1K},   {0x20, 0x0344, kMifare1K}};
  for (const NameCase& c : cases) {
    EXPECT_EQ(card_name(c.sak, c.atqa), c.name) << int(c.sak) << " " << c.atqa;
  }
}

}  // namespace
}  // namespace tq::pcsc
