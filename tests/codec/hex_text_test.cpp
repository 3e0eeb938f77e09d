/*
 * Checks the conversions between bytes and hexadecimal text, mainly at their limits. bytes_to_hex
 * needs room for two digits per byte and a NUL, while hex_to_bytes takes a character count and
 * reports bad input as TQ_ERR_PARAM. Marker values in several destinations show what a call leaves
 * alone.
 */
#include "codec/hex_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "tqreader.h"

namespace tq {
namespace {

TEST(BytesToHexTest, UpperCaseHighNibbleFirstAndANul) {
  const std::array<std::uint8_t, 3> bytes{0x00, 0xAB, 0x10};
  std::array<char, 8> text;
  text.fill('#');

  bytes_to_hex(bytes, text);

  EXPECT_STREQ(text.data(), "00AB10");
  EXPECT_EQ(text[7], '#');
}

TEST(BytesToHexTest, NoBytesWriteOnlyTheNul) {
  std::array<char, 2> text{'#', '#'};

  bytes_to_hex({}, text);

  EXPECT_EQ(text[0], '\0');
  EXPECT_EQ(text[1], '#');
}

// Two bytes need five characters with the NUL. With room for four, nothing is written, not even a
// shortened text.
TEST(BytesToHexTest, TextWithoutRoomIsNotWritten) {
  const std::array<std::uint8_t, 2> bytes{0x12, 0x34};
  std::array<char, 4> text{'#', '#', '#', '#'};

  bytes_to_hex(bytes, text);

  EXPECT_EQ(std::string(text.data(), text.size()), "####");
}

TEST(HexToBytesTest, AcceptsEitherCaseAndReadsOnlyTheCountedCharacters) {
  struct Case {
    const char* text;
    std::size_t count;
  };
  // A count of 6 fills three bytes, so ZZ is not reached and the fourth byte stays 0xEE.
  for (const Case& c : {Case{"00ab10", 6}, Case{"00AB10", 6}, Case{"00Ab10ZZ", 6}}) {
    std::array<std::uint8_t, 4> bytes{0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(hex_to_bytes(c.text, c.count, bytes), TQ_OK) << c.text;
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 4>{0x00, 0xAB, 0x10, 0xEE})) << c.text;
  }
}

TEST(HexToBytesTest, RefusesNonHexCharactersOddCountsAndSmallDestinations) {
  std::array<std::uint8_t, 4> bytes{};
  for (const char* text : {"0G", "G0", " 1", "1 ", "-1", "0x"}) {
    EXPECT_EQ(hex_to_bytes(text, 2, bytes), TQ_ERR_PARAM) << text;
  }
  EXPECT_EQ(hex_to_bytes("123", 3, bytes), TQ_ERR_PARAM);
  // Ten digits make five bytes, one more than the destination holds.
  EXPECT_EQ(hex_to_bytes("0011223344", 10, bytes), TQ_ERR_PARAM);
}

TEST(HexToBytesTest, StopsAtTheNulOfAShortText) {
  // Eleven characters where twelve are counted: the NUL is not a hex digit,
  // and nothing after it is read.
  char text[12];
  // The copy includes the NUL and fills the array exactly; the last pair is the A and that NUL.
  std::memcpy(text, "0123456789A", 12);
  std::array<std::uint8_t, 6> bytes{};

  EXPECT_EQ(hex_to_bytes(text, 12, bytes), TQ_ERR_PARAM);
  EXPECT_EQ(bytes[4], 0x89);  // pairs before the failure are stored
}

}  // namespace
}  // namespace tq
