// The trailer's access bytes and the per-block access codes, both ways.
#include <gtest/gtest.h>

#include "format/access_bits.h"

namespace tqtool {
namespace {

// Codes stand in block order with the sector trailer last, and the bytes are trailer bytes 6 to 8.
// A code packs C1 C2 C3 with C1 as its highest bit, so 6 means 1 1 0.
struct AccessCase {
  AccessCodes codes;
  AccessBytes bytes;
};

class AccessEncoding : public ::testing::TestWithParam<AccessCase> {};

// Both directions are held against fixed bytes, so an encoder and a decoder that share one mistake
// still fail here.
TEST_P(AccessEncoding, CodesGiveTheBytesAndBack) {
  const AccessCase& c = GetParam();
  EXPECT_EQ(encode_access(c.codes), c.bytes);
  const AccessDecoding decoding = decode_access(c.bytes);
  EXPECT_TRUE(decoding.consistent());
  EXPECT_EQ(decoding.codes, c.codes);
}

// Codes 1 2 3 4 worked through, block 0 in the lowest bit of each nibble: C1 is set for block 3
// (8), C2 for blocks 1 and 2 (6), C3 for blocks 0 and 2 (5). Byte 6 is inverted C2, then inverted
// C1: 97. Byte 7 is C1, then inverted C3: 8A. Byte 8 is C3, then C2: 56.
INSTANTIATE_TEST_SUITE_P(KnownTrailers, AccessEncoding,
                         ::testing::Values(AccessCase{{0, 0, 0, 1}, {0xFF, 0x07, 0x80}},
                                           AccessCase{{0, 0, 0, 0}, {0xFF, 0x0F, 0x00}},
                                           AccessCase{{7, 7, 7, 7}, {0x00, 0xF0, 0xFF}},
                                           AccessCase{{1, 2, 3, 4}, {0x97, 0x8A, 0x56}},
                                           AccessCase{{0, 1, 7, 7}, {0x33, 0xC1, 0xEC}}));

// Higher bits are dropped, not refused: 8, 9, 15 and 255 masked with 7 give 0, 1, 7 and 7.
TEST(AccessEncodingTest, OnlyTheLowThreeBitsOfACodeCount) {
  EXPECT_EQ(encode_access({8, 9, 15, 255}), encode_access({0, 1, 7, 7}));
}

TEST(AccessEncodingTest, EveryCombinationDecodesToItself) {
  for (int packed = 0; packed < 8 * 8 * 8 * 8; ++packed) {
    // Three bits per block, block 0 lowest: packed 512 gives codes 0 0 0 1.
    const AccessCodes codes{
        static_cast<std::uint8_t>(packed & 7), static_cast<std::uint8_t>((packed >> 3) & 7),
        static_cast<std::uint8_t>((packed >> 6) & 7), static_cast<std::uint8_t>((packed >> 9) & 7)};
    const AccessDecoding decoding = decode_access(encode_access(codes));
    ASSERT_TRUE(decoding.consistent()) << packed;
    ASSERT_EQ(decoding.codes, codes) << packed;
  }
}

// Flipping any single bit of valid access bytes breaks exactly one pair of a
// bit and its inverted copy, and the fault names that block and bit.
TEST(AccessDecodingTest, EverySingleBitFlipIsFoundAndNamed) {
  const AccessBytes good = encode_access({0, 0, 0, 1});
  for (int byte = 0; byte < 3; ++byte) {
    for (int bit = 0; bit < 8; ++bit) {
      AccessBytes bad = good;
      bad[byte] ^= static_cast<std::uint8_t>(1 << bit);
      const AccessDecoding decoding = decode_access(bad);
      ASSERT_EQ(decoding.faults.size(), 1u) << byte << ":" << bit;
      // Each nibble holds one bit per block, so bit 5 of a byte belongs to block 1, just as bit 1
      // does.
      const std::string block = "block " + std::to_string(bit % 4);
      // A backward search from position 0 can match only at the start, so the sentence has to
      // begin with the block.
      EXPECT_EQ(decoding.faults[0].rfind(block, 0), 0u) << decoding.faults[0];
    }
  }
}

TEST(AccessDecodingTest, FaultSaysWhichBitDisagrees) {
  // FF 07 81: C2 of block 0 is set in byte 8 and still set, inverted, in byte 6.
  const AccessDecoding decoding = decode_access({0xFF, 0x07, 0x81});
  ASSERT_EQ(decoding.faults.size(), 1u);
  EXPECT_EQ(decoding.faults[0], "block 0: C2 and its inverted copy are both 1");
}

TEST(AccessRightsTest, DataBlockCodesFollowTheCardsTable) {
  const DataBlockRights transport = data_block_rights(0);
  EXPECT_EQ(transport.write, Keys::kAOrB);
  EXPECT_EQ(transport.increment, Keys::kAOrB);

  const DataBlockRights value = data_block_rights(6);  // C1 C2 C3 = 1 1 0
  EXPECT_EQ(value.read, Keys::kAOrB);
  EXPECT_EQ(value.write, Keys::kB);
  EXPECT_EQ(value.increment, Keys::kB);
  EXPECT_EQ(value.decrement, Keys::kAOrB);

  const DataBlockRights debit_only = data_block_rights(1);  // 0 0 1
  EXPECT_EQ(debit_only.write, Keys::kNever);
  EXPECT_EQ(debit_only.decrement, Keys::kAOrB);

  const DataBlockRights read_b = data_block_rights(5);  // 1 0 1
  EXPECT_EQ(read_b.read, Keys::kB);
  EXPECT_EQ(read_b.write, Keys::kNever);

  EXPECT_EQ(data_block_rights(7).read, Keys::kNever);
}

// The trailer has its own table: code 1 lets key A rewrite key A and the access bits, while the
// same code on a data block forbids writing.
TEST(AccessRightsTest, TrailerCodesFollowTheCardsTable) {
  const TrailerRights transport = trailer_rights(1);  // 0 0 1
  EXPECT_EQ(transport.write_key_a, Keys::kA);
  EXPECT_EQ(transport.write_access, Keys::kA);
  EXPECT_EQ(transport.read_key_b, Keys::kA);

  const TrailerRights b_managed = trailer_rights(3);  // 0 1 1
  EXPECT_EQ(b_managed.write_key_a, Keys::kB);
  EXPECT_EQ(b_managed.read_access, Keys::kAOrB);
  EXPECT_EQ(b_managed.write_access, Keys::kB);
  EXPECT_EQ(b_managed.read_key_b, Keys::kNever);

  const TrailerRights frozen = trailer_rights(7);
  EXPECT_EQ(frozen.write_key_a, Keys::kNever);
  EXPECT_EQ(frozen.write_access, Keys::kNever);
  EXPECT_EQ(frozen.write_key_b, Keys::kNever);
}

// A key B that can be read counts as data, and the card does not accept it for authentication.
TEST(AccessRightsTest, KeyBIsReadableUnderTrailerCodesZeroOneAndTwo) {
  for (std::uint8_t code = 0; code < 8; ++code) {
    EXPECT_EQ(key_b_readable(code), code <= 2) << int(code);
  }
}

}  // namespace
}  // namespace tqtool
