/*
 * Drives the two APDU exports against a scripted reader and checks the payload sent, the answer
 * copied out and the sequence bit kept for the line. After a reset with a T=1 ATR, tq_cpuapdu
 * wraps the command in a block and unwraps the answer; otherwise it sends the bytes bare.
 * tq_cpuapdusource sends them bare in either case. The reset therefore has to come first in the
 * T=1 tests, and refused calls must leave the caller's buffer alone.
 */
#include <array>

#include "cpucard/cpu_card_fixture.h"
#include "cpucard/t1_block.h"
#include "link/commands.h"
#include "support/link_state_access.h"

namespace tq::testing {
namespace {

const Bytes kGetChallenge{0x00, 0x84, 0x00, 0x00, 0x08};
// The card's T=1 answer block for status 90 00: NAD, PCB, LEN, 90 00, LRC.
const Bytes kOkBlock{0x00, 0x00, 0x02, 0x90, 0x00, 0x92};

// A response buffer that shows which bytes were written.
struct Response {
  // The fillers AA and EE match no length and no first data byte in the refused answers, so a copy
  // made by mistake shows up in untouched().
  std::uint8_t length = 0xAA;
  std::array<std::uint8_t, 251> bytes;
  Response() { bytes.fill(0xEE); }
  Bytes first(std::size_t n) const { return Bytes(bytes.begin(), bytes.begin() + n); }
  bool untouched() const { return length == 0xAA && bytes[0] == 0xEE; }
};

// The size is narrowed to one byte, so commands in these tests may be at most 255 bytes long.
std::int16_t apdu(std::int32_t dev, const Bytes& command, Response& response) {
  return tq_cpuapdu(dev, static_cast<std::uint8_t>(command.size()), command.data(),
                    &response.length, response.bytes.data());
}

std::int16_t apdu_source(std::int32_t dev, const Bytes& command, Response& response) {
  return tq_cpuapdusource(dev, static_cast<std::uint8_t>(command.size()), command.data(),
                          &response.length, response.bytes.data());
}

using CpuApduT1Test = CpuCardTest;

TEST_F(CpuApduT1Test, WrapsEachApduInAnInformationBlockWithAlternatingSequenceBit) {
  reset_card(kT1Atr);
  for (int call = 0; call < 3; ++call) {
    // The answer has PCB 00 in all three rounds and is still accepted in the second, where the
    // host sent 40. The card's sequence bit is thus not compared with the host's.
    reader.answer(0, counted(kOkBlock));
    Response response;
    ASSERT_EQ(apdu(dev, kGetChallenge, response), TQ_OK);
  }
  ASSERT_EQ(reader.requests().back().command, cmd::kCpuApdu);
  // The count 09 is the APDU's five bytes plus NAD, PCB, LEN and LRC. Bit 40 of the PCB is the
  // sequence bit; setting it also moves the LRC from 89 to C9.
  EXPECT_EQ(payloads_since_reset(),
            (std::vector<Bytes>{{0x09, 0x00, 0x00, 0x05, 0x00, 0x84, 0x00, 0x00, 0x08, 0x89},
                                {0x09, 0x00, 0x40, 0x05, 0x00, 0x84, 0x00, 0x00, 0x08, 0xC9},
                                {0x09, 0x00, 0x00, 0x05, 0x00, 0x84, 0x00, 0x00, 0x08, 0x89}}));
}

TEST_F(CpuApduT1Test, GivesTheInformationFieldOfTheAnswerBlock) {
  reset_card(kT1Atr);
  reader.answer(0, counted({0x00, 0x40, 0x04, 0x12, 0x34, 0x90, 0x00, 0xF2}));
  Response response;
  ASSERT_EQ(apdu(dev, kGetChallenge, response), TQ_OK);
  EXPECT_EQ(response.length, 4);
  // The fifth byte is still EE, so the LRC behind the four information bytes was not copied.
  EXPECT_EQ(response.first(5), (Bytes{0x12, 0x34, 0x90, 0x00, 0xEE}));
}

TEST_F(CpuApduT1Test, AnswerWithWrongLrcIsRefusedAndNothingCopied) {
  reset_card(kT1Atr);
  // The right LRC would be 02 ^ 90 = 92.
  reader.answer(0, counted({0x00, 0x00, 0x02, 0x90, 0x00, 0x93}));
  Response response;
  EXPECT_EQ(apdu(dev, kGetChallenge, response), TQ_ERR_LRC);
  EXPECT_TRUE(response.untouched());
}

// Fewer than 4 bytes cannot be a block, even when they XOR to 0.
TEST_F(CpuApduT1Test, AnswerTooShortForABlockIsRefused) {
  reset_card(kT1Atr);
  const Bytes answers[] = {{}, {0x00}, {0x00, 0x00}, {0x00, 0x40, 0x40}};
  for (const Bytes& answer : answers) {
    // The count byte is correct for each answer, so it is the block check that refuses them, with
    // TQ_ERR_LRC and not TQ_ERR_LINK.
    reader.answer(0, counted(answer));
    Response response;
    EXPECT_EQ(apdu(dev, kGetChallenge, response), TQ_ERR_LRC) << answer.size() << " bytes";
    EXPECT_TRUE(response.untouched());
  }
}

TEST_F(CpuApduT1Test, EmptyInformationFieldGivesLengthZero) {
  reset_card(kT1Atr);
  // The shortest valid block: LEN is 0 and the LRC over three zero bytes is 0.
  reader.answer(0, counted({0x00, 0x00, 0x00, 0x00}));
  Response response;
  ASSERT_EQ(apdu(dev, kGetChallenge, response), TQ_OK);
  EXPECT_EQ(response.length, 0);
  EXPECT_EQ(response.bytes[0], 0xEE);
}

// The card may have taken the block whose answer was lost, so the next block
// carries the other N(S) whatever went wrong.
TEST_F(CpuApduT1Test, FailedExchangeStillTogglesTheSequenceBit) {
  reset_card(kT1Atr);
  reader.answer(0x02);
  Response failed;
  EXPECT_EQ(apdu(dev, kGetChallenge, failed), 0x02);
  EXPECT_TRUE(failed.untouched());
  reader.answer(0, counted({0x00, 0x00, 0x02, 0x90, 0x00, 0x93}));
  EXPECT_EQ(apdu(dev, kGetChallenge, failed), TQ_ERR_LRC);

  reader.answer(0, counted(kOkBlock));
  Response response;
  ASSERT_EQ(apdu(dev, kGetChallenge, response), TQ_OK);
  const std::vector<Bytes> payloads = payloads_since_reset();
  ASSERT_EQ(payloads.size(), 3u);
  EXPECT_EQ(payloads[0][2], 0x00);
  EXPECT_EQ(payloads[1][2], 0x40);
  EXPECT_EQ(payloads[2][2], 0x00);
}

TEST_F(CpuApduT1Test, LongestApduFillsTheFrame) {
  reset_card(kT1Atr);
  Bytes command(kMaxT1Apdu, 0x11);
  reader.answer(0, counted(kOkBlock));
  Response response;
  ASSERT_EQ(apdu(dev, command, response), TQ_OK);
  const Bytes& payload = reader.requests().back().payload;
  ASSERT_EQ(payload.size(), kMaxFrameData);
  EXPECT_EQ(payload[0], kMaxCardBytes);
  EXPECT_EQ(payload[3], kMaxT1Apdu);
  // The XOR over a block including its LRC is 0. The loop starts at 1 because the count byte in
  // front is not part of the block.
  std::uint8_t lrc = 0;
  for (std::size_t i = 1; i < payload.size(); ++i) lrc ^= payload[i];
  EXPECT_EQ(lrc, 0x00);
}

// An APDU that no block can carry is refused before the sequence bit moves.
TEST_F(CpuApduT1Test, ApduTooLongForABlockIsRefusedBeforeAnythingIsSent) {
  reset_card(kT1Atr);
  Bytes command(kMaxT1Apdu + 1, 0x11);
  Response response;
  EXPECT_EQ(apdu(dev, command, response), TQ_ERR_PARAM);
  EXPECT_TRUE(port.host_values().empty());
  // The bit is still 0, so the next APDU that is sent would carry PCB 00.
  EXPECT_EQ(line_memory(dev).contact.send_sequence, 0);
  EXPECT_TRUE(response.untouched());
}

using CpuApduRawTest = CpuCardTest;

TEST_F(CpuApduRawTest, WithoutT1TheApduGoesAsItIs) {
  // The round without a reset has to come first, because the line remembers the protocol once a
  // card has been reset.
  for (bool after_reset : {false, true}) {
    if (after_reset) reset_card(kT0Atr);
    const Bytes answer{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x90, 0x00};
    reader.answer(0, counted(answer));
    Response response;
    ASSERT_EQ(apdu(dev, kGetChallenge, response), TQ_OK);
    EXPECT_EQ(reader.requests().back().command, cmd::kCpuApdu);
    EXPECT_EQ(reader.requests().back().payload, counted(kGetChallenge));
    EXPECT_EQ(response.length, answer.size());
    EXPECT_EQ(response.first(answer.size()), answer);
    EXPECT_EQ(line_memory(dev).contact.send_sequence, 0);
  }
}

TEST_F(CpuApduRawTest, FewerThanFiveBytesAreRefusedInBothProtocols) {
  // Just the four header bytes. The raw export sends this same command without complaint in the
  // test further down.
  const Bytes command{0x00, 0xA4, 0x04, 0x00};
  for (const Bytes& atr : {kT0Atr, kT1Atr}) {
    reset_card(atr);
    Response response;
    EXPECT_EQ(apdu(dev, command, response), TQ_ERR_PARAM);
    EXPECT_TRUE(port.host_values().empty());
    EXPECT_TRUE(response.untouched());
    EXPECT_EQ(line_memory(dev).contact.send_sequence, 0);
  }
}

using CpuApduSourceTest = CpuCardTest;

TEST_F(CpuApduSourceTest, SendsAnyBytesAsTheyAreEvenUnderT1) {
  reset_card(kT1Atr);
  const Bytes command{0x00, 0xA4, 0x04, 0x00};
  // These two bytes are no T=1 block and would fail the LRC check in tq_cpuapdu. Here they come
  // back as they are.
  reader.answer(0, counted({0x6A, 0x82}));
  Response response;
  ASSERT_EQ(apdu_source(dev, command, response), TQ_OK);
  EXPECT_EQ(reader.requests().back().payload, counted(command));
  EXPECT_EQ(response.length, 2);
  EXPECT_EQ(response.first(2), (Bytes{0x6A, 0x82}));
  EXPECT_EQ(line_memory(dev).contact.send_sequence, 0);
}

TEST_F(CpuApduSourceTest, EmptyCommandSendsOnlyItsCount) {
  reader.answer(0, counted({}));
  Response response;
  ASSERT_EQ(apdu_source(dev, {}, response), TQ_OK);
  EXPECT_EQ(only_request().payload, Bytes{0x00});
  EXPECT_EQ(response.length, 0);
}

TEST_F(CpuApduSourceTest, LongestCommandAndAnswerFillTheirFrames) {
  const Bytes command(kMaxCardBytes, 0x22);
  const Bytes answer(kMaxCardBytes, 0x33);
  reader.answer(0, counted(answer));
  Response response;
  ASSERT_EQ(apdu_source(dev, command, response), TQ_OK);
  EXPECT_EQ(only_request().payload, counted(command));
  EXPECT_EQ(response.length, kMaxCardBytes);
  EXPECT_EQ(response.first(kMaxCardBytes), answer);
}

TEST_F(CpuApduSourceTest, CommandBeyondOneFrameIsRefusedBeforeAnythingIsSent) {
  // One byte over the limit, and 255 as the largest size the one-byte length argument can hold.
  for (std::size_t size : {kMaxCardBytes + 1, std::size_t{255}}) {
    Response response;
    EXPECT_EQ(apdu_source(dev, Bytes(size, 0x22), response), TQ_ERR_PARAM);
    EXPECT_TRUE(port.host_values().empty());
    EXPECT_TRUE(response.untouched());
  }
}

TEST_F(CpuApduSourceTest, AnswerWhoseCountDisagreesIsRefused) {
  // No count byte at all, a count larger than the two bytes that follow, and a count smaller than
  // them.
  const Bytes answers[] = {{}, {0x04, 0x90, 0x00}, {0x01, 0x90, 0x00}};
  for (const Bytes& answer : answers) {
    reader.answer(0, answer);
    Response response;
    EXPECT_EQ(apdu_source(dev, kGetChallenge, response), TQ_ERR_LINK);
    EXPECT_TRUE(response.untouched());
  }
}

TEST_F(CpuApduSourceTest, ReaderStatusComesBackWithNothingCopied) {
  // The reader's own status is returned unchanged and not mapped to a library error.
  reader.answer(0x0C);
  Response response;
  EXPECT_EQ(apdu_source(dev, kGetChallenge, response), 0x0C);
  EXPECT_TRUE(response.untouched());
}

}  // namespace
}  // namespace tq::testing
