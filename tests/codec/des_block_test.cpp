#include "codec/des_block.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace tq {
namespace {

using Block = std::array<std::uint8_t, 8>;

struct KnownAnswer {
  const char* name;
  Block key;
  Block plain;
  Block cipher;
};

// Published known answers for single DES: the worked example of the
// standard's companion texts, the modes-of-operation example, and entries of
// the variable-plaintext, variable-key, permutation and S-box tables of the
// NIST validation suite.
const KnownAnswer kKnownAnswers[] = {
    {"worked_example",
     {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1},
     {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF},
     {0x85, 0xE8, 0x13, 0x54, 0x0F, 0x0A, 0xB4, 0x05}},
    {"now_is_t",
     {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF},
     {0x4E, 0x6F, 0x77, 0x20, 0x69, 0x73, 0x20, 0x74},
     {0x3F, 0xA4, 0x0E, 0x8A, 0x98, 0x4D, 0x48, 0x15}},
    {"variable_plaintext_first_bit",
     {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01},
     {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
     {0x95, 0xF8, 0xA5, 0xE5, 0xDD, 0x31, 0xD9, 0x00}},
    {"variable_plaintext_last_bit",
     {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01},
     {0x16, 0x6B, 0x40, 0xB4, 0x4A, 0xBA, 0x4B, 0xD6}},
    {"variable_key_first_bit",
     {0x80, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
     {0x95, 0xA8, 0xD7, 0x28, 0x13, 0xDA, 0xA9, 0x4D}},
    {"permutation",
     {0x10, 0x46, 0x91, 0x34, 0x89, 0x98, 0x01, 0x31},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
     {0x88, 0xD5, 0x5E, 0x54, 0xF5, 0x4C, 0x97, 0xB4}},
    {"substitution_1",
     {0x7C, 0xA1, 0x10, 0x45, 0x4A, 0x1A, 0x6E, 0x57},
     {0x01, 0xA1, 0xD6, 0xD0, 0x39, 0x77, 0x67, 0x42},
     {0x69, 0x0F, 0x5B, 0x0D, 0x9A, 0x26, 0x93, 0x9B}},
    {"substitution_2",
     {0x01, 0x31, 0xD9, 0x61, 0x9D, 0xC1, 0x37, 0x6E},
     {0x5C, 0xD5, 0x4C, 0xA8, 0x3D, 0xEF, 0x57, 0xDA},
     {0x7A, 0x38, 0x9D, 0x10, 0x35, 0x4B, 0xD2, 0x71}},
};

class DesKnownAnswerTest : public ::testing::TestWithParam<KnownAnswer> {};

TEST_P(DesKnownAnswerTest, EncryptsToThePublishedCipherText) {
  const KnownAnswer& vector = GetParam();
  Block result{};
  des_block(vector.key, vector.plain, result, 1);
  EXPECT_EQ(result, vector.cipher);
}

TEST_P(DesKnownAnswerTest, DecryptsThePublishedCipherText) {
  const KnownAnswer& vector = GetParam();
  Block result{};
  des_block(vector.key, vector.cipher, result, 0);
  EXPECT_EQ(result, vector.plain);
}

INSTANTIATE_TEST_SUITE_P(Published, DesKnownAnswerTest, ::testing::ValuesIn(kKnownAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DesBlockTest, EveryNonZeroModeEncrypts) {
  const KnownAnswer& vector = kKnownAnswers[0];
  const std::array<std::int16_t, 5> modes{1, -1, 2, INT16_MAX, INT16_MIN};
  for (std::int16_t mode : modes) {
    Block result{};
    des_block(vector.key, vector.plain, result, mode);
    EXPECT_EQ(result, vector.cipher) << "mode " << mode;
  }
}

TEST(DesBlockTest, KeyParityBitsAreNotUsed) {
  const KnownAnswer& vector = kKnownAnswers[1];
  Block flipped_key = vector.key;
  for (std::uint8_t& byte : flipped_key) byte ^= 0x01;
  Block result{};
  des_block(flipped_key, vector.plain, result, 1);
  EXPECT_EQ(result, vector.cipher);
}

TEST(DesBlockTest, AnyOtherKeyBitChangesTheResult) {
  const KnownAnswer& vector = kKnownAnswers[1];
  for (int bit = 1; bit < 8; ++bit) {
    Block key = vector.key;
    key[3] ^= static_cast<std::uint8_t>(1 << bit);
    Block result{};
    des_block(key, vector.plain, result, 1);
    EXPECT_NE(result, vector.cipher) << "key bit " << bit << " of byte 3";
  }
}

// Rivest's test of DES implementations: starting from 9474B8E8C73BCA7D, each
// block is encrypted (even steps) or decrypted (odd steps) under itself as
// key; after 16 steps the published result is 1B1A2DDB4C642438. Each step
// depends on every bit of the one before, so one wrong table entry shows.
TEST(DesBlockTest, RivestsIteratedTestGivesThePublishedBlock) {
  Block x{0x94, 0x74, 0xB8, 0xE8, 0xC7, 0x3B, 0xCA, 0x7D};
  for (int step = 0; step < 16; ++step) {
    Block next{};
    des_block(x, x, next, step % 2 == 0 ? 1 : 0);
    x = next;
  }
  EXPECT_EQ(x, (Block{0x1B, 0x1A, 0x2D, 0xDB, 0x4C, 0x64, 0x24, 0x38}));
}

}  // namespace
}  // namespace tq
