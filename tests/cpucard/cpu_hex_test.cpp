/*
 * Runs the contact-card calls that take or give hex text against a scripted reader. A test queues
 * the reader's answer, makes the call, then compares the request sent and the text returned.
 * Lengths count bytes, so n bytes need 2n characters and a NUL. The T=1 tests reset a card first,
 * because that reset sets the framing tq_cpuapdu_hex uses.
 */
#include <array>
#include <string>

#include "cpucard/cpu_card_fixture.h"
#include "link/commands.h"
#include "support/link_state_access.h"

namespace tq::testing {
namespace {

// A response text with room to spare, filled so that untouched characters
// show.
struct ResponseText {
  std::uint8_t length = 0xAA;
  std::array<char, 2 * 251 + 1> chars;
  ResponseText() { chars.fill('#'); }
  // Reads up to the first NUL, which the '#' fill does not contain, so call it only after a
  // success has ended the text.
  std::string str() const { return chars.data(); }
  bool untouched() const { return length == 0xAA && chars[0] == '#'; }
};

using CpuHexTest = CpuCardTest;

TEST_F(CpuHexTest, ResetGivesTheAtrAsTextAndItsLengthInBytes) {
  const Bytes atr{0x3B, 0x9F, 0x95, 0x81, 0x31, 0xFE, 0x9F, 0x00, 0x66, 0x46, 0x53, 0x05, 0xAB};
  reader.answer(0, counted(atr));
  ResponseText text;
  ASSERT_EQ(tq_cpureset_hex(dev, &text.length, text.chars.data()), TQ_OK);
  EXPECT_EQ(text.length, 13);
  EXPECT_EQ(text.str(), "3B9F958131FE9F0066465305AB");
  // Thirteen bytes fill characters 0 to 25 and the NUL takes 26, so index 27 must keep its fill.
  EXPECT_EQ(text.chars[27], '#');
  EXPECT_TRUE(line_memory(dev).contact.t1);
}

TEST_F(CpuHexTest, FailedResetLeavesTheTextAlone) {
  reader.answer(0x01);
  ResponseText text;
  EXPECT_EQ(tq_cpureset_hex(dev, &text.length, text.chars.data()), 0x01);
  EXPECT_TRUE(text.untouched());
}

TEST_F(CpuHexTest, ApduSourceTakesEitherCaseAndGivesUpperCase) {
  reader.answer(0, counted({0xAB, 0xCD, 0x90, 0x00}));
  ResponseText text;
  // Only the counted characters are read: the tail is not part of the command.
  ASSERT_EQ(tq_cpuapdusource_hex(dev, 3, "00a4B0zz", &text.length, text.chars.data()), TQ_OK);
  EXPECT_EQ(only_request().command, cmd::kCpuApdu);
  EXPECT_EQ(only_request().payload, (Bytes{0x03, 0x00, 0xA4, 0xB0}));
  EXPECT_EQ(text.length, 4);
  EXPECT_EQ(text.str(), "ABCD9000");
}

TEST_F(CpuHexTest, ApduUnderT1GivesTheInformationField) {
  reset_card(kT1Atr);
  reader.answer(0, counted({0x00, 0x00, 0x02, 0x90, 0x00, 0x92}));
  ResponseText text;
  ASSERT_EQ(tq_cpuapdu_hex(dev, 5, "0084000008", &text.length, text.chars.data()), TQ_OK);
  // Count 9, then NAD, PCB, LEN 5, the command and the LRC: 0x05 ^ 0x84 ^ 0x08 = 0x89.
  EXPECT_EQ(reader.requests().back().payload,
            (Bytes{0x09, 0x00, 0x00, 0x05, 0x00, 0x84, 0x00, 0x00, 0x08, 0x89}));
  EXPECT_EQ(text.length, 2);
  EXPECT_EQ(text.str(), "9000");
}

TEST_F(CpuHexTest, MalformedOrShortCommandTextSendsNothing) {
  reset_card(kT1Atr);
  // Five bytes need ten hex digits, so the first three texts fail; the last is valid hex, but four
  // bytes are too few.
  const struct {
    std::uint8_t length;
    const char* text;
  } cases[] = {{5, "00840000G8"}, {5, "0084 00008"}, {5, "00840000"}, {4, "00840000"}};
  for (const auto& c : cases) {
    ResponseText text;
    EXPECT_EQ(tq_cpuapdu_hex(dev, c.length, c.text, &text.length, text.chars.data()), TQ_ERR_PARAM)
        << c.text;
    EXPECT_TRUE(text.untouched());
  }
  ResponseText text;
  EXPECT_EQ(tq_cpuapdusource_hex(dev, 2, "0x00", &text.length, text.chars.data()), TQ_ERR_PARAM);
  EXPECT_TRUE(port.host_values().empty());
  // A refused command must not use up N(S) 0, which the card still expects in its first block.
  EXPECT_EQ(line_memory(dev).contact.send_sequence, 0);
}

TEST_F(CpuHexTest, CommandBeyondOneFrameIsRefused) {
  // The text is valid hex throughout, which leaves its 252 bytes as the only reason to refuse it.
  const std::string command(2 * 252, '0');
  ResponseText text;
  EXPECT_EQ(tq_cpuapdusource_hex(dev, 252, command.c_str(), &text.length, text.chars.data()),
            TQ_ERR_PARAM);
  EXPECT_TRUE(port.host_values().empty());
}

TEST_F(CpuHexTest, FailedExchangeLeavesTheTextAlone) {
  reset_card(kT1Atr);
  // The matching LRC is 0x02 ^ 0x90 = 0x92, so 0x93 spoils the check byte alone.
  reader.answer(0, counted({0x00, 0x00, 0x02, 0x90, 0x00, 0x93}));
  ResponseText text;
  EXPECT_EQ(tq_cpuapdu_hex(dev, 5, "0084000008", &text.length, text.chars.data()), TQ_ERR_LRC);
  EXPECT_TRUE(text.untouched());
}

TEST_F(CpuHexTest, LongestAnswerFillsTheText) {
  reader.answer(0, counted(Bytes(kMaxCardBytes, 0xC3)));
  ResponseText text;
  ASSERT_EQ(tq_cpuapdusource_hex(dev, 0, "", &text.length, text.chars.data()), TQ_OK);
  EXPECT_EQ(text.length, kMaxCardBytes);
  std::string expected;
  for (std::size_t i = 0; i < kMaxCardBytes; ++i) expected += "C3";
  EXPECT_EQ(text.str(), expected);
}

}  // namespace
}  // namespace tq::testing
