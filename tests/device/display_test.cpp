// The display: text encoding, raw runs and their position checks.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "link/commands.h"
#include "support/read_only_text.h"
#include "support/reader_fixture.h"
#include "tqreader.h"

namespace tq::testing {
namespace {

using DisplayTest = ReaderTest;

// The text is compared again after the call because the call upper-cases it in place.
struct TextCase {
  std::string text;
  std::string after;  // the caller's text once the call returned
  std::int16_t result;
  Bytes payload;  // when sent
};

// The payload is first position, digit count, then one code per digit. The position is 9 minus the
// count, which aligns the text to the right: "12.5" has three digits and starts at 6. A point
// takes no place of its own but flips the top bit of the digit before it, so 2 becomes 0x82.
// Sixteen digits give 9 - 16 = -7, sent as 0xF9.
TEST_F(DisplayTest, TextBecomesRightAlignedDigitCodes) {
  const std::vector<TextCase> cases{
      {"12.5", "12.5", TQ_OK, {0x06, 0x03, 0x01, 0x82, 0x05}},
      {"abc", "ABC", TQ_OK, {0x06, 0x03, 0x0A, 0x0B, 0x0C}},
      {"1.2.3.4.5.6.7.8.",
       "1.2.3.4.5.6.7.8.",
       TQ_OK,
       {0x01, 0x08, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88}},
      {"1..", "1..", TQ_OK, {0x08, 0x01, 0x01}},  // the second point clears the first
      {"1...", "1...", TQ_OK, {0x08, 0x01, 0x81}},
      {"", "", TQ_OK, {0x09, 0x00}},
      {"09afAF", "09AFAF", TQ_OK, {0x03, 0x06, 0x00, 0x09, 0x0A, 0x0F, 0x0A, 0x0F}},
      // More than eight digits: the first position is left to the reader.
      {"123456789", "123456789", TQ_OK, {0x00, 0x09, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"0123456789abcdef",
       "0123456789ABCDEF",
       TQ_OK,
       {0xF9, 0x10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.text);
    reader.answer(0);
    // The call may write to the text, so it gets a writable copy with its own NUL.
    std::vector<char> text(c.text.begin(), c.text.end());
    text.push_back('\0');

    EXPECT_EQ(tq_disp_str(dev, text.data()), c.result);

    EXPECT_EQ(std::string(text.data()), c.after);
    ASSERT_FALSE(reader.requests().empty());
    EXPECT_EQ(reader.requests().back().command, cmd::kDisplay);
    EXPECT_EQ(reader.requests().back().payload, c.payload);
  }
}

// Refused are a point with no digit before it, a character that is no hex digit, and more than
// sixteen digits. Upper-casing comes before the check, so "a1g" is returned as "A1G" even though
// nothing is sent.
TEST_F(DisplayTest, InvalidTextIsRefusedAfterUpperCasingAndSendsNothing) {
  const std::vector<TextCase> cases{
      {".1", ".1", TQ_ERR_CHECK, {}},
      {".", ".", TQ_ERR_CHECK, {}},
      {"1G", "1G", TQ_ERR_CHECK, {}},
      {"a1g", "A1G", TQ_ERR_CHECK, {}},
      {"1 2", "1 2", TQ_ERR_CHECK, {}},
      {"-1", "-1", TQ_ERR_CHECK, {}},
      {"12345678901234567", "12345678901234567", TQ_ERR_CHECK, {}},
      {"abcdefabcdefabcdefab", "ABCDEFABCDEFABCDEFAB", TQ_ERR_CHECK, {}},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<char> text(c.text.begin(), c.text.end());
    text.push_back('\0');

    EXPECT_EQ(tq_disp_str(dev, text.data()), c.result);

    EXPECT_EQ(std::string(text.data()), c.after);
  }
  EXPECT_TRUE(port.host_bytes().empty());
}

TEST_F(DisplayTest, UpperCasingStopsAtTheNul) {
  reader.answer(0);
  char text[] = "ab\0cd";

  ASSERT_EQ(tq_disp_str(dev, text), TQ_OK);

  // All six bytes are compared, as a string comparison would stop at the first NUL and miss a
  // changed "cd".
  EXPECT_EQ(std::memcmp(text, "AB\0cd", sizeof text), 0);
}

// A text already in upper case is only read, so it may be a string literal:
// the call behaves as with a writable copy, whether it sends or refuses.
TEST_F(DisplayTest, UpperCaseTextInReadOnlyMemoryIsOnlyRead) {
  reader.answer(0);
  const ReadOnlyText digits("12.34");
  EXPECT_EQ(tq_disp_str(dev, digits.data()), TQ_OK);
  EXPECT_EQ(only_request().payload, (Bytes{0x05, 0x04, 0x01, 0x82, 0x03, 0x04}));

  const ReadOnlyText refused("1G");
  EXPECT_EQ(tq_disp_str(dev, refused.data()), TQ_ERR_CHECK);
  // Still one request, the one for "12.34": the refused text added none.
  EXPECT_EQ(reader.requests().size(), 1u);
}

struct RunCase {
  std::uint8_t position;
  std::uint8_t count;
  std::int16_t result;
};

// A run is accepted when the position is at least 1 and position plus count is at most 9. That
// allows the empty run at 9 but not the one at 0 or 10.
TEST_F(DisplayTest, RawRunMustStartAtOneAndEndByEight) {
  const std::array<std::uint8_t, 16> codes{0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07,
                                           0x7F, 0x6F, 0x77, 0x7C, 0x39, 0x5E, 0x79, 0x71};
  // The row 2 + 255 shows why the sum needs more than eight bits: 257 would wrap to 1 and pass the
  // limit.
  const std::vector<RunCase> cases{
      {1, 8, TQ_OK},          {2, 8, TQ_ERR_CHECK},     {9, 0, TQ_OK},         {8, 1, TQ_OK},
      {0, 0, TQ_ERR_CHECK},   {0, 5, TQ_ERR_CHECK},     {10, 0, TQ_ERR_CHECK}, {1, 9, TQ_ERR_CHECK},
      {3, 2, TQ_OK},          {255, 255, TQ_ERR_CHECK},  // no wrap in the sum
      {2, 255, TQ_ERR_CHECK},
  };
  for (const RunCase& c : cases) {
    // The bytes are widened to int because a stream would print them as characters.
    SCOPED_TRACE(::testing::Message() << int{c.position} << "+" << int{c.count});
    port.clear_log();
    // An answer queued for a refused row would stay unused and be taken by a later call.
    if (c.result == TQ_OK) reader.answer(0);
    const std::size_t before = reader.requests().size();

    EXPECT_EQ(tq_high_disp(dev, c.position, c.count, codes.data()), c.result);

    if (c.result != TQ_OK) {
      EXPECT_TRUE(port.host_bytes().empty());
      continue;
    }
    ASSERT_EQ(reader.requests().size(), before + 1);
    Bytes payload{c.position, c.count};
    payload.insert(payload.end(), codes.begin(), codes.begin() + c.count);
    EXPECT_EQ(reader.requests().back().command, cmd::kDisplay);
    EXPECT_EQ(reader.requests().back().payload, payload);
  }
}

}  // namespace
}  // namespace tq::testing
