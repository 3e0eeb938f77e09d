// The Mifare Classic value block: building it, and which checks a damaged
// block fails.
#include <gtest/gtest.h>

#include "format/value_block_format.h"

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

namespace tqtool {
namespace {

// A value block holds a signed 32-bit number: a change that leaves that range
// would wrap on the card.
struct ChangeCase {
  std::int32_t value;
  ValueChange change;
  std::uint32_t amount;
  std::optional<std::int32_t> result;
};

TEST(ValueChangeTest, RefusesWhatLeavesTheSigned32BitRange) {
  const ChangeCase cases[] = {
      {100, ValueChange::kAdd, 50, 150},
      {100, ValueChange::kSubtract, 130, -30},
      {2147483600, ValueChange::kAdd, 47, 2147483647},
      {2147483600, ValueChange::kAdd, 48, std::nullopt},
      {0, ValueChange::kAdd, 4294967295u, std::nullopt},
      {-2147483647 - 1, ValueChange::kAdd, 4294967295u, 2147483647},
      {-2147483600, ValueChange::kSubtract, 48, -2147483647 - 1},
      {-2147483600, ValueChange::kSubtract, 49, std::nullopt},
      {0, ValueChange::kSubtract, 0, 0},
  };
  for (const ChangeCase& c : cases) {
    EXPECT_EQ(changed_value(c.value, c.change, c.amount), c.result)
        << c.value << (c.change == ValueChange::kAdd ? " + " : " - ") << c.amount;
  }
}

// The 16-bit value records of block 4: value 300 is 2C 01 and its
// complement D3 FE; the first valid record wins.
TEST(ValueRecordTest, TheFirstValidRecordHoldsTheValue) {
  const Block first_valid{0x2C, 0x01, 0xD3, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF,
                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const auto first = decode_value_records(first_valid);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->value, 300);
  EXPECT_EQ(first->record, 1);

  const Block second_valid{0x2C, 0x01, 0x00, 0xFE, 0x10, 0x00, 0xEF, 0xFF,
                           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  const auto second = decode_value_records(second_valid);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->value, 16);
  EXPECT_EQ(second->record, 2);

  EXPECT_FALSE(decode_value_records(Block{}));  // a fresh card: zeros hold no record
}

}  // namespace
}  // namespace tqtool
