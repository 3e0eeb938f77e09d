// The clock as seven bytes and as fourteen digits.
#include <array>
#include <string>
#include <vector>

#include "link/commands.h"
#include "support/reader_fixture.h"
#include "tqreader.h"

namespace tq::testing {
namespace {

using ClockTest = ReaderTest;

// The rows hold accepted texts only; refused ones have their own test, since no payload can be
// compared for them.
struct SetTextCase {
  const char* text;
  std::int16_t result;
  Bytes payload;  // when sent
};

// Two characters make one packed-decimal byte, the first in the high half: "12" goes out as 0x12,
// not as 12. Only digits are demanded, not a real date, so fourteen nines pass as seven 0x99
// bytes.
TEST_F(ClockTest, DigitPairsBecomeClockBytes) {
  const std::vector<SetTextCase> cases{
      {"12345678901234", TQ_OK, {0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34}},
      {"99999999999999", TQ_OK, {0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99}},
      {"00000000000000", TQ_OK, {0, 0, 0, 0, 0, 0, 0}},
      // Only the first fourteen characters count.
      {"1234567890123456", TQ_OK, {0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34}},
      {"25010112305999 and more", TQ_OK, {0x25, 0x01, 0x01, 0x12, 0x30, 0x59, 0x99}},
  };
  for (const SetTextCase& c : cases) {
    SCOPED_TRACE(c.text);
    reader.answer(0);

    ASSERT_EQ(tq_settimehex(dev, c.text), c.result);

    // The request log keeps growing through the loop, so back() picks the request of this row.
    EXPECT_EQ(reader.requests().back().command, cmd::kSetClock);
    EXPECT_EQ(reader.requests().back().payload, c.payload);
  }
}

// A letter that would fit in half a byte is refused too: "1234567890123A" fails although 0x3A
// could be packed.
TEST_F(ClockTest, MalformedClockTextSendsNothing) {
  for (const char* text : {"1234567890123", "1234567890123A", "A2345678901234", "",
                           "12 34567890123", "1234567890123a", "12345678901.34"}) {
    EXPECT_EQ(tq_settimehex(dev, text), TQ_ERR_PARAM) << text;
  }
  EXPECT_TRUE(port.host_bytes().empty());
}

TEST_F(ClockTest, ShortTextIsNotReadPastItsNul) {
  // Exactly as long as the text: a read past the NUL would leave the array.
  const std::array<char, 6> text{'1', '2', '3', '4', '5', '\0'};

  // The status alone would not show a read past the end; it takes a memory checker to see that,
  // and the exact array size gives it the chance.
  EXPECT_EQ(tq_settimehex(dev, text.data()), TQ_ERR_PARAM);
}

struct GetTextCase {
  Bytes clock;
  std::string text;
};

// Each half byte gives one digit, and values above 9 lose ten: 0x1A becomes "10", 0xFF "55", 0xBC
// "12". A damaged clock byte therefore still reads as digits, and the text does not reveal it.
TEST_F(ClockTest, ClockBytesBecomeFourteenDigitsWithoutNul) {
  const std::vector<GetTextCase> cases{
      {{0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34}, "12345678901234"},
      {{0x1A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "10000000000000"},
      {{0xFF, 0xA9, 0x9F, 0xBC, 0xDE, 0x00, 0x01}, "55099512340001"},
  };
  for (const GetTextCase& c : cases) {
    SCOPED_TRACE(c.text);
    reader.answer(0, c.clock);
    std::array<char, 16> text;
    text.fill('#');

    ASSERT_EQ(tq_gettimehex(dev, text.data()), TQ_OK);

    // The length is given because the call writes no NUL; a caller who wants a C string must add
    // it at index 14.
    EXPECT_EQ(std::string(text.data(), 14), c.text);
    EXPECT_EQ(text[14], '#');
    EXPECT_EQ(reader.requests().back().command, cmd::kGetClock);
    EXPECT_TRUE(reader.requests().back().payload.empty());
  }
}

TEST_F(ClockTest, FailedReadLeavesTheTextAlone) {
  reader.answer(0x03);
  std::array<char, 16> text;
  text.fill('#');

  EXPECT_EQ(tq_gettimehex(dev, text.data()), 0x03);

  EXPECT_EQ(std::string(text.data(), 16), std::string(16, '#'));
}

// The byte calls do no decimal check or conversion, so values such as 0xAB and 0xFF must cross as
// they are.
TEST_F(ClockTest, BytesPassUnchangedBothWays) {
  const Bytes clock{0xAB, 0xFF, 0x00, 0x10, 0x7E, 0xC3, 0x01};
  // Answers are used in the order queued: the bare status serves the set, the one with data the
  // get.
  reader.answer(0).answer(0, clock);
  std::array<std::uint8_t, 8> read{};
  read[7] = 0xEE;

  ASSERT_EQ(tq_settime(dev, clock.data()), TQ_OK);
  ASSERT_EQ(tq_gettime(dev, read.data()), TQ_OK);

  EXPECT_EQ(reader.requests()[0].payload, clock);
  EXPECT_EQ(Bytes(read.begin(), read.begin() + 7), clock);
  EXPECT_EQ(read[7], 0xEE);
}

// An eighth byte makes the whole answer invalid; it is not cut down to seven.
TEST_F(ClockTest, ReadAnswerLongerThanSevenBytesIsRefused) {
  reader.answer(0, Bytes(8, 0x11));
  std::array<std::uint8_t, 8> read{};

  EXPECT_EQ(tq_gettime(dev, read.data()), TQ_ERR_LINK);

  EXPECT_EQ(read, (std::array<std::uint8_t, 8>{}));
}

}  // namespace
}  // namespace tq::testing

namespace tq::testing {
namespace {

TEST_F(ClockTest, ClockAnswerOfAnotherLengthIsRefused) {
  for (const Bytes& answer : {Bytes{0x26, 0x12, 0x15}, Bytes(8, 0x11)}) {
    reader.answer(0, answer);
    std::array<std::uint8_t, 8> clock;
    // 0xEE occurs in neither answer, so even a partial copy before the refusal would show.
    clock.fill(0xEE);

    EXPECT_EQ(tq_gettime(dev, clock.data()), TQ_ERR_LINK);

    EXPECT_EQ(clock, (std::array<std::uint8_t, 8>{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                                                  0xEE}));
  }
}

}  // namespace
}  // namespace tq::testing
