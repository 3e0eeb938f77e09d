#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "support/read_only_text.h"
#include "tqreader.h"

namespace {

// A writable text with room after it, so the tests can see what the call
// leaves alone there.
struct Text {
  std::array<char, 24> chars{};

  explicit Text(const char* value, char fill = '#') {
    chars.fill(fill);
    std::memcpy(chars.data(), value, std::strlen(value) + 1);
  }
  std::string str() const { return chars.data(); }
};

// Runs tqdeshex and gives its 16 output characters.
std::string des_hex(const char* key, const char* data, std::int16_t mode) {
  Text key_text(key);
  Text data_text(data);
  std::array<char, 17> out{};
  EXPECT_EQ(tqdeshex(key_text.chars.data(), data_text.chars.data(), out.data(), mode), TQ_OK);
  return std::string(out.data(), 16);
}

TEST(DesHexTest, EncryptsAndDecryptsAsHexText) {
  EXPECT_EQ(des_hex("133457799BBCDFF1", "0123456789ABCDEF", 1), "85E813540F0AB405");
  EXPECT_EQ(des_hex("133457799BBCDFF1", "85E813540F0AB405", 0), "0123456789ABCDEF");
}

TEST(DesHexTest, DecryptingTheCipherTextGivesBackTheDataInUpperCase) {
  const char* key = "0e329232ea6d0d73";
  const char* data = "8787878787878787";
  const std::string cipher = des_hex(key, data, -1);
  EXPECT_EQ(des_hex(key, cipher.c_str(), 0), "8787878787878787");
  EXPECT_EQ(des_hex(key, des_hex(key, "deadbeef00c0ffee", 7).c_str(), 0), "DEADBEEF00C0FFEE");
}

// Lower case gives the same result as upper case; the first sixteen
// characters are upper-cased in place and the rest is neither read nor changed.
TEST(DesHexTest, LowerCaseTextIsUpperCasedInPlaceUpToSixteenCharacters) {
  Text key("0123456789abcdefgh");
  Text data("4e6f772069732074zz");
  std::array<char, 16> out{};
  ASSERT_EQ(tqdeshex(key.chars.data(), data.chars.data(), out.data(), 1), TQ_OK);
  EXPECT_EQ(std::string(out.data(), out.size()), "3FA40E8A984D4815");
  EXPECT_EQ(key.str(), "0123456789ABCDEFgh");
  EXPECT_EQ(data.str(), "4E6F772069732074zz");
}

// Texts already in upper case are only read, so they may be string literals
// or sit in read-only memory; the answer is the FIPS 81 example's.
TEST(DesHexTest, UpperCaseTextsInReadOnlyMemoryAreOnlyRead) {
  const tq::testing::ReadOnlyText key("133457799BBCDFF1");
  const tq::testing::ReadOnlyText data("0123456789ABCDEF");
  std::array<char, 16> out{};

  ASSERT_EQ(tqdeshex(key.data(), data.data(), out.data(), 1), TQ_OK);

  EXPECT_EQ(std::string(out.data(), out.size()), "85E813540F0AB405");
}

TEST(DesHexTest, KeysDifferingOnlyInParityBitsGiveTheSameResult) {
  EXPECT_EQ(des_hex("0123456789ABCDEF", "4E6F772069732074", 1),
            des_hex("0022446688AACCEE", "4E6F772069732074", 1));
}

TEST(DesHexTest, OutputHasNoTerminatingNul) {
  Text key("133457799BBCDFF1");
  Text data("0123456789ABCDEF");
  std::array<char, 18> out;
  out.fill('*');
  ASSERT_EQ(tqdeshex(key.chars.data(), data.chars.data(), out.data(), 1), TQ_OK);
  EXPECT_EQ(std::string(out.data(), 16), "85E813540F0AB405");
  EXPECT_EQ(out[16], '*');
  EXPECT_EQ(out[17], '*');
}

// Characters that are not hex digits still give a byte, by the same
// arithmetic as the digits: each case names the hex text it equals.
struct OddText {
  const char* text;
  const char* same_as;
};

class DesHexOddTextTest : public ::testing::TestWithParam<OddText> {};

TEST_P(DesHexOddTextTest, GivesTheResultOfItsArithmeticTwin) {
  const OddText& odd = GetParam();
  EXPECT_EQ(des_hex(odd.text, "0123456789ABCDEF", 1), des_hex(odd.same_as, "0123456789ABCDEF", 1));
  EXPECT_EQ(des_hex("133457799BBCDFF1", odd.text, 1), des_hex("133457799BBCDFF1", odd.same_as, 1));
}

INSTANTIATE_TEST_SUITE_P(NonHexCharacters, DesHexOddTextTest,
                         ::testing::Values(OddText{"G0123456789ABCDE", "00123456789ABCDE"},
                                           OddText{"0G123456789ABCDE", "10123456789ABCDE"},
                                           OddText{"  123456789ABCDE", "F0123456789ABCDE"},
                                           OddText{"0123456789ABCDzz", "0123456789ABCD33"}));

// A text that ends before sixteen characters is read up to its NUL and the
// missing digits count as "0"; nothing from the NUL on is read or changed.
TEST(DesHexTest, ShortTextStopsAtItsNul) {
  Text key("0123456789abcdef");
  Text data("4e6f77", 'z');
  std::array<char, 16> out{};
  ASSERT_EQ(tqdeshex(key.chars.data(), data.chars.data(), out.data(), 1), TQ_OK);
  EXPECT_EQ(std::string(out.data(), out.size()),
            des_hex("0123456789ABCDEF", "4E6F770000000000", 1));
  EXPECT_EQ(data.str(), "4E6F77");
  EXPECT_EQ(data.chars[7], 'z');
}

TEST(DesHexTest, EmptyKeyActsAsAllZeroKey) {
  EXPECT_EQ(des_hex("", "0123456789ABCDEF", 1), des_hex("0000000000000000", "0123456789ABCDEF", 1));
}

}  // namespace
