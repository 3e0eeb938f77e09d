// The Mifare Classic value block: building it, and which checks a damaged
// block fails.
#include <gtest/gtest.h>

#include "value_block_format.h"

namespace tqtool {
namespace {

constexpr Block kValue300At5{0x2C, 0x01, 0x00, 0x00, 0xD3, 0xFE, 0xFF, 0xFF,
                             0x2C, 0x01, 0x00, 0x00, 0x05, 0xFA, 0x05, 0xFA};

TEST(ValueBlockTest, BuildsTheCardsLayout) {
  EXPECT_EQ(build_value_block(300, 5), kValue300At5);
}

TEST(ValueBlockTest, DecodesAValidBlock) {
  const ValueDecoding decoding = decode_value_block(kValue300At5);
  EXPECT_EQ(decoding.value, 300);
  EXPECT_EQ(decoding.address, 5);
  EXPECT_TRUE(decoding.valid());
  EXPECT_TRUE(decoding.library_accepts());
}

TEST(ValueBlockTest, NegativeValuesRoundTrip) {
  const ValueDecoding decoding = decode_value_block(build_value_block(-42, 200));
  EXPECT_TRUE(decoding.valid());
  EXPECT_EQ(decoding.value, -42);
  EXPECT_EQ(decoding.address, 200);
}

struct Damage {
  int byte;                  // the byte flipped
  std::vector<int> failing;  // indexes of the checks that fail
  bool library_accepts;
};

class DamagedValueBlock : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedValueBlock, FailsExactlyTheChecksThatCoverTheByte) {
  const Damage& damage = GetParam();
  Block block = kValue300At5;
  block[static_cast<std::size_t>(damage.byte)] ^= 0x01;
  const ValueDecoding decoding = decode_value_block(block);
  std::vector<int> failing;
  for (std::size_t i = 0; i < decoding.checks.size(); ++i) {
    if (!decoding.checks[i].passed) failing.push_back(static_cast<int>(i));
  }
  EXPECT_EQ(failing, damage.failing);
  EXPECT_FALSE(decoding.valid());
  EXPECT_EQ(decoding.library_accepts(), damage.library_accepts);
}

// Checks: 0 value copy, 1 inverted value, 2 address copy, 3 inverted address
// copy, 4 inverted address.
INSTANTIATE_TEST_SUITE_P(
    OneByteFlipped, DamagedValueBlock,
    ::testing::Values(Damage{0, {0, 1}, false},   // the value itself
                      Damage{5, {1}, true},       // only the inverted copy, which the library skips
                      Damage{9, {0}, false},      // the second plain copy
                      Damage{12, {2, 4}, false},  // the address
                      Damage{13, {3, 4}, false},  // the inverted address
                      Damage{14, {2}, false},     // the address copy
                      Damage{15, {3}, false}));   // the inverted address copy

}  // namespace
}  // namespace tqtool
