/*
 * Checks the tq_HL exports, which pack mode, serial number and operation into one request, against
 * a scripted reader. Most of them are one exchange, so the tests compare the payload sent and the
 * outputs taken from the answer, and make sure that a failure leaves the outputs alone.
 * tq_HL_decrement is the exception: it reads the value block first, checks it and compares the
 * amount, and only then sends the decrement. Its table therefore scripts either one or two
 * answers.
 */
#include <array>
#include <string>

#include "card/card_fixture.h"
#include "link/commands.h"
#include "tqreader.h"

namespace tq::testing {
namespace {

using tq::testing::PrintTo;

using CombinedTest = CardTest;

// The serial as a number and, below, as the bytes on the wire, least significant first. The two
// pairs must be kept in step.
constexpr std::uint32_t kSerial = 0x44332211;
const Bytes kSerialBytes{0x11, 0x22, 0x33, 0x44};
// Used in answers, so that a serial taken from the reader can be told from the one the caller
// sent.
const Bytes kOtherSerialBytes{0x55, 0x66, 0x77, 0x88};
constexpr std::uint32_t kOtherSerial = 0x88776655;

// A value block holding value, in the Mifare Classic format.
Bytes value_block(std::uint32_t value, std::uint8_t address) {
  // The value, its complement and the value again, then the address and its complement twice.
  // Value 100 at address 13 gives 64 00 00 00, 9B FF FF FF, 64 00 00 00, 0D F2 0D F2.
  Bytes block = le32(value) + le32(~value) + le32(value);
  // The complement is computed as an int, and the braces below would not accept that without the
  // cast back to a byte.
  const auto inverted = static_cast<std::uint8_t>(~address);
  return block + Bytes{address, inverted, address, inverted};
}

TEST_F(CombinedTest, AuthenticationSendsModeSerialAuthModeAndSector) {
  // The two data bytes are unexpected but do not turn the result into an error.
  reader.answer(0, {1, 2});
  EXPECT_EQ(tq_HL_authentication(dev, 0x26, kSerial, 0x60, 3), TQ_OK);
  EXPECT_EQ(only_request().command, cmd::kHlAuthentication);
  EXPECT_EQ(only_request().payload, (Bytes{0x26} + kSerialBytes + Bytes{0x60, 3}));
}

TEST_F(CombinedTest, AuthenticationLeavesItsModesUnchecked) {
  reader.answer(6);
  EXPECT_EQ(tq_HL_authentication(dev, 0xFF, kSerial, 0xFF, 0xFF), 6);
  // 0xFF goes out whole, whereas tq_request would reduce the same mode to 0x81.
  EXPECT_EQ(only_request().payload, (Bytes{0xFF} + kSerialBytes + Bytes{0xFF, 0xFF}));
}

TEST_F(CombinedTest, ReadFillsTwentyBytesAndTheSerialOut) {
  const Bytes block = counting_bytes(16);
  reader.answer(0, block + kOtherSerialBytes);
  // The caller's buffer receives 20 bytes, the block of 16 and the four serial bytes after it. The
  // 21st is a guard.
  std::array<std::uint8_t, 21> data;
  data.fill(0xEE);
  std::uint32_t serial_out = 0;
  EXPECT_EQ(tq_HL_read(dev, 0x26, 9, kSerial, data.data(), &serial_out), TQ_OK);
  EXPECT_EQ(only_request().command, cmd::kHlRead);
  EXPECT_EQ(only_request().payload, (Bytes{0x26, 9} + kSerialBytes));
  EXPECT_EQ(Bytes(data.begin(), data.end()), block + kOtherSerialBytes + Bytes{0xEE});
  EXPECT_EQ(serial_out, kOtherSerial);
}

TEST_F(CombinedTest, ReadRefusesAnAnswerOfAnotherLength) {
  // 16 is a block without its serial; 19 and 21 lie on either side of the accepted 20.
  for (std::size_t length : {16u, 19u, 21u}) {
    reader.answer(0, counting_bytes(length));
    std::array<std::uint8_t, 20> data{};
    std::uint32_t serial_out = 7;
    EXPECT_EQ(tq_HL_read(dev, 0, 1, kSerial, data.data(), &serial_out), TQ_ERR_LINK);
    EXPECT_EQ(data, (std::array<std::uint8_t, 20>{}));
    EXPECT_EQ(serial_out, 7u);
  }
}

TEST_F(CombinedTest, ReadhexWritesTheBlockAsThirtyThreeCharacters) {
  reader.answer(0, Bytes(15, 0x00) + Bytes{0xAB} + kOtherSerialBytes);
  std::string text(34, '#');
  std::uint32_t serial_out = 0;
  EXPECT_EQ(tq_HL_readhex(dev, 1, 2, kSerial, text.data(), &serial_out), TQ_OK);
  // Thirty-two digits and the NUL; the byte after them is left as it was.
  const std::string expected("000000000000000000000000000000AB\0#", 34);
  // The expected text is built with an explicit length, because the NUL inside it would otherwise
  // end it after 32 digits.
  EXPECT_EQ(text, expected);
  EXPECT_EQ(serial_out, kOtherSerial);
}

TEST_F(CombinedTest, ReadhexLeavesTheTextAloneOnFailure) {
  reader.answer(3);
  char text[] = "untouched";
  std::uint32_t serial_out = 7;
  EXPECT_EQ(tq_HL_readhex(dev, 1, 2, kSerial, text, &serial_out), 3);
  EXPECT_STREQ(text, "untouched");
  EXPECT_EQ(serial_out, 7u);
}

// --- Exports that answer with the serial number alone ----------------------------------

struct SerialAnswerCase {
  // An export whose serial pointer works both ways: the caller's number goes into the request, and
  // the answer's number replaces it on success.
  const char* name;
  std::int16_t (*call)(std::uint32_t* serial);
  std::uint8_t command;
  Bytes payload_with_serial;
};

class SerialAnswerTest : public CardTest, public ::testing::WithParamInterface<SerialAnswerCase> {};

TEST_P(SerialAnswerTest, SendsTheCallersSerialAndTakesTheAnswers) {
  reader.answer(0, kOtherSerialBytes);
  std::uint32_t serial = kSerial;
  EXPECT_EQ(GetParam().call(&serial), TQ_OK);
  EXPECT_EQ(only_request().command, GetParam().command);
  EXPECT_EQ(only_request().payload, GetParam().payload_with_serial);
  EXPECT_EQ(serial, kOtherSerial);
}

TEST_P(SerialAnswerTest, KeepsTheSerialOnAStatusOrAnAnswerOfAnotherLength) {
  // One answer per pass of the loop, in the order of the expected results. The serial is set
  // afresh in each pass, so an earlier failure cannot hide a later change.
  reader.answer(2).answer(0, Bytes{1, 2, 3}).answer(0, Bytes{1, 2, 3, 4, 5});
  for (std::int16_t result : {2, TQ_ERR_LINK, TQ_ERR_LINK}) {
    std::uint32_t serial = kSerial;
    EXPECT_EQ(GetParam().call(&serial), result);
    EXPECT_EQ(serial, kSerial);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Exports, SerialAnswerTest,
    ::testing::Values(
        SerialAnswerCase{"Write",
                         [](std::uint32_t* serial) {
                           // The temporary data live until the end of the full expression, so the
                           // pointer stays valid during the call.
                           return tq_HL_write(80, 0x26, 8, serial, counting_bytes(16).data());
                         },
                         cmd::kHlWrite, Bytes{0x26, 8} + kSerialBytes + counting_bytes(16)},
        SerialAnswerCase{"Writehex",
                         [](std::uint32_t* serial) {
                           // Lower-case digits for the bytes A0 to AF, so the payload must equal
                           // that of the Write case.
                           return tq_HL_writehex(80, 0x26, 8, serial,
                                                 "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf");
                         },
                         cmd::kHlWrite, Bytes{0x26, 8} + kSerialBytes + counting_bytes(16)},
        SerialAnswerCase{
            "Initval",
            [](std::uint32_t* serial) { return tq_HL_initval(80, 0x26, 2, 0x01020304, serial); },
            cmd::kHlInitValue, Bytes{0x26, 2, 0x04, 0x03, 0x02, 0x01} + kSerialBytes}),
    CaseName{});

TEST_F(CombinedTest, WritehexRefusesMalformedTextBeforeSending) {
  std::uint32_t serial = kSerial;
  // 31 digits, then 32 characters of which the last is no hex digit, then no text.
  for (const char* text :
       {"A0A1A2A3A4A5A6A7A8A9AAABACADAEA", "A0A1A2A3A4A5A6A7A8A9AAABACADAEAx", ""}) {
    EXPECT_EQ(tq_HL_writehex(dev, 0, 8, &serial, text), TQ_ERR_PARAM) << text;
  }
  EXPECT_EQ(serial, kSerial);
  EXPECT_TRUE(nothing_sent());
}

// --- Increment and decrement -----------------------------------------------------------

TEST_F(CombinedTest, IncrementSendsAmountAndSerialAndTakesValueAndSerial) {
  // An accepted answer has eight bytes: the value, then the serial, both least significant byte
  // first.
  reader.answer(0, le32(0x00ABCDEF) + kOtherSerialBytes);
  std::uint32_t value_out = 0;
  std::uint32_t serial_out = 0;
  EXPECT_EQ(tq_HL_increment(dev, 0x26, 3, 0x01020304, kSerial, &value_out, &serial_out), TQ_OK);
  EXPECT_EQ(only_request().command, cmd::kHlIncrement);
  EXPECT_EQ(only_request().payload, (Bytes{0x26, 3, 0x04, 0x03, 0x02, 0x01} + kSerialBytes));
  EXPECT_EQ(value_out, 0x00ABCDEFu);
  EXPECT_EQ(serial_out, kOtherSerial);
}

TEST_F(CombinedTest, IncrementKeepsTheOutputsOnFailure) {
  // A status, then seven and nine bytes, one on either side of the accepted eight.
  reader.answer(9).answer(0, Bytes(7, 0)).answer(0, Bytes(9, 0));
  for (std::int16_t result : {9, TQ_ERR_LINK, TQ_ERR_LINK}) {
    std::uint32_t value_out = 1;
    std::uint32_t serial_out = 2;
    EXPECT_EQ(tq_HL_increment(dev, 0, 3, 1, kSerial, &value_out, &serial_out), result);
    EXPECT_EQ(value_out, 1u);
    EXPECT_EQ(serial_out, 2u);
  }
}

// One run of tq_HL_decrement: the block that the read returns, the amount asked for and the
// outcome.
struct DecrementCase {
  const char* name;
  std::uint8_t sector;
  // The block expected in the read request is 4 * sector + 1, kept to one byte: sector 3 gives 13,
  // and sector 64 gives 257, which wraps to 1.
  std::uint8_t read_block;
  Bytes block;
  std::uint32_t amount;
  std::int16_t result;  // 0 when the decrement goes out
};

class HlDecrementTest : public CardTest, public ::testing::WithParamInterface<DecrementCase> {};

// The first and third copies of the value must agree, or the call ends with TQ_ERR_CHECK. An
// amount above the value then ends it with TQ_ERR_VALUE_LOW. Only after both checks does the
// second request go out.
TEST_P(HlDecrementTest, ReadsChecksAndComparesBeforeDecrementing) {
  const DecrementCase& c = GetParam();
  reader.answer(0, c.block + kOtherSerialBytes);
  // The second answer is queued only when a decrement is expected. It carries kSerial, not the
  // serial of the read's answer.
  if (c.result == TQ_OK) reader.answer(0, le32(0x1234) + kSerialBytes);
  std::uint32_t value_out = 1;
  std::uint32_t serial_out = 2;
  EXPECT_EQ(tq_HL_decrement(dev, 0, c.sector, c.amount, kSerial, &value_out, &serial_out),
            c.result);

  ASSERT_FALSE(reader.requests().empty());
  EXPECT_EQ(reader.requests()[0].command, cmd::kHlRead);
  EXPECT_EQ(reader.requests()[0].payload, (Bytes{0, c.read_block} + kSerialBytes));
  if (c.result == TQ_OK) {
    EXPECT_EQ(commands(), (Bytes{cmd::kHlRead, cmd::kHlDecrement}));
    // The decrement always goes out in mode 1, whatever the read used.
    EXPECT_EQ(reader.requests()[1].payload, (Bytes{1, c.sector} + le32(c.amount) + kSerialBytes));
    EXPECT_EQ(value_out, 0x1234u);
    // The decrement's answer replaces the serial that the read had stored, so the two answers must
    // differ for this to prove anything.
    EXPECT_EQ(serial_out, kSerial);
  } else {
    // A refusal after the read sends no second request and leaves the value output untouched.
    EXPECT_EQ(commands(), Bytes{cmd::kHlRead});
    EXPECT_EQ(value_out, 1u);
    // The read has already set the serial number.
    EXPECT_EQ(serial_out, kOtherSerial);
  }
}

// With a value of 100, amounts of 99 and 100 go out and 101 is refused, so a card may be emptied
// to exactly zero. The Inconsistent case has 100 in the first copy and 101 in the third.
INSTANTIATE_TEST_SUITE_P(
    Cases, HlDecrementTest,
    ::testing::Values(
        DecrementCase{"BelowValue", 3, 13, value_block(100, 13), 99, TQ_OK},
        DecrementCase{"EqualToValue", 3, 13, value_block(100, 13), 100, TQ_OK},
        DecrementCase{"AboveValue", 3, 13, value_block(100, 13), 101, TQ_ERR_VALUE_LOW},
        DecrementCase{"SectorWraps", 64, 1, value_block(5, 1), 5, TQ_OK},
        // The comparison is unsigned: a top bit set is a large value.
        DecrementCase{"TopBitValue", 0, 1, value_block(0x80000000, 1), 0x7FFFFFFF, TQ_OK},
        DecrementCase{"TopBitAmount", 0, 1, value_block(0x7FFFFFFF, 1), 0x80000000,
                      TQ_ERR_VALUE_LOW},
        DecrementCase{"Inconsistent", 1, 5,
                      le32(100) + le32(~100u) + le32(101) + Bytes{5, 0xFA, 5, 0xFA}, 1,
                      TQ_ERR_CHECK},
        // Only the complemented copy is damaged: not compared, so the decrement goes out.
        DecrementCase{"ComplementDamaged", 1, 5,
                      le32(100) + le32(0) + le32(100) + Bytes{5, 0xFA, 5, 0xFA}, 1, TQ_OK}),
    CaseName{});

TEST_F(CombinedTest, DecrementReturnsTheReadsFailureAndSendsNothingMore) {
  reader.answer(4);
  std::uint32_t value_out = 1;
  std::uint32_t serial_out = 2;
  EXPECT_EQ(tq_HL_decrement(dev, 0x26, 1, 1, kSerial, &value_out, &serial_out), 4);
  EXPECT_EQ(commands(), Bytes{cmd::kHlRead});
  // The read does use the caller's mode, 0x26 here, and sector 1 gives block 4 * 1 + 1 = 5.
  EXPECT_EQ(reader.requests()[0].payload, (Bytes{0x26, 5} + kSerialBytes));
  // A failed read sets no serial, unlike a refusal that follows a successful read.
  EXPECT_EQ(serial_out, 2u);
}

}  // namespace
}  // namespace tq::testing
