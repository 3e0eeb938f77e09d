// The T=1 engine against a card scripted block by block: each step is the
// block the host must send and the card's answer to it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpucard/t1_engine.h"
#include "tqreader_ext.h"

namespace tq {
namespace {

using Bytes = std::vector<std::uint8_t>;

// NAD 0, PCB, LEN, INF, LRC, written out here rather than taken from the layer.
Bytes blk(std::uint8_t pcb, Bytes inf = {}) {
  Bytes block;
  block.reserve(inf.size() + 4);
  block.push_back(0x00);
  block.push_back(pcb);
  block.push_back(static_cast<std::uint8_t>(inf.size()));
  block.insert(block.end(), inf.begin(), inf.end());
  // The LRC is the XOR of every byte before it: blk(0x81) gives 00 81 00 81.
  std::uint8_t lrc = 0;
  for (const std::uint8_t b : block) lrc ^= b;
  block.push_back(lrc);
  return block;
}

// Consecutive values make a lost, repeated or swapped chunk show up in a comparison: range(0x10,
// 10) runs from 0x10 to 0x19.
Bytes range(std::uint8_t first, std::size_t count) {
  Bytes bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

// The caller must keep from + count within the size of bytes.
Bytes part(const Bytes& bytes, std::size_t from, std::size_t count) {
  return Bytes(bytes.begin() + from, bytes.begin() + from + count);
}

struct Step {
  Bytes sent;
  Bytes answer;
  // Zero when the exchange went through; another value plays a link failure, which ends the run
  // and becomes its result.
  std::int16_t status = 0;
};

// Plays the steps in order as the engine's block exchange. The card state and the position in the
// script outlast a run, so a test that runs twice appends its new steps and the second run starts
// from the state the first one left.
class T1EngineTest : public ::testing::Test {
 protected:
  std::int16_t run(const Bytes& apdu, Bytes& response) {
    BlockExchange exchange = [this](std::span<const std::uint8_t> block, Bytes& answer) {
      if (next_ >= steps.size()) {
        ADD_FAILURE() << "unexpected block";
        return std::int16_t{-16};
      }
      // The position moves on before the comparison, so the failure message counts blocks from 1.
      const Step& step = steps[next_++];
      EXPECT_EQ(Bytes(block.begin(), block.end()), step.sent) << "block " << next_;
      answer = step.answer;
      return step.status;
    };
    return t1_transceive(card, apdu, response, exchange);
  }
  // A block too many fails inside run; a block too few can only be seen here, at the end.
  void TearDown() override { EXPECT_EQ(next_, steps.size()) << "blocks not sent"; }

  ContactCard card;
  std::vector<Step> steps;

 private:
  std::size_t next_ = 0;
};

const Bytes kApdu{0x00, 0x84, 0x00, 0x00, 0x08};
const Bytes kAnswer{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x90, 0x00};

TEST_F(T1EngineTest, OneBlockEachWayAndTheSequenceBitsMove) {
  steps = {{blk(0x00, kApdu), blk(0x00, kAnswer)}};
  Bytes response;
  EXPECT_EQ(run(kApdu, response), 0);
  EXPECT_EQ(response, kAnswer);
  EXPECT_EQ(card.send_sequence, 1);
  EXPECT_EQ(card.receive_sequence, 1);
  // N(S) is bit 0x40 of an information block's PCB, so the second exchange carries 0x40 both ways.
  steps.push_back({blk(0x40, kApdu), blk(0x40, kAnswer)});
  EXPECT_EQ(run(kApdu, response), 0);
}

TEST_F(T1EngineTest, ChainsACommandLongerThanTheCardsIfsc) {
  card.card_field_size = 4;
  const Bytes apdu = range(0x10, 10);
  // Ten bytes at four a block go as 4, 4 and 2. PCB bit 0x20 says that more follows, and bit 0x10
  // of the card's R-block names the block it expects next.
  steps = {{blk(0x20, part(apdu, 0, 4)), blk(0x90)},  // I(0, more) - R(1)
           {blk(0x60, part(apdu, 4, 4)), blk(0x80)},  // I(1, more) - R(0)
           {blk(0x00, part(apdu, 8, 2)), blk(0x00, {0x90, 0x00})}};
  Bytes response;
  EXPECT_EQ(run(apdu, response), 0);
  EXPECT_EQ(response, (Bytes{0x90, 0x00}));
  EXPECT_EQ(card.send_sequence, 1);  // three blocks sent
}

TEST_F(T1EngineTest, AcknowledgesAChainedAnswerWithReceiveReady) {
  const Bytes answer = range(0x30, 12);
  steps = {{blk(0x00, kApdu), blk(0x20, part(answer, 0, 5))},  // I(0, more)
           {blk(0x90), blk(0x60, part(answer, 5, 5))},         // R(1) - I(1, more)
           {blk(0x80), blk(0x00, part(answer, 10, 2))}};       // R(0) - I(0)
  Bytes response;
  EXPECT_EQ(run(kApdu, response), 0);
  EXPECT_EQ(response, answer);
  // Three information blocks came in, so the bit went from 0 to 1, to 0 and to 1 again.
  EXPECT_EQ(card.receive_sequence, 1);
}

TEST_F(T1EngineTest, AnswersWaitingTimeExtensionAndIfsRequests) {
  // A response is the request's PCB plus 0x20 with the same field: 0xC3 becomes 0xE3. These blocks
  // move no sequence bit, so the answer still comes as I(0).
  steps = {{blk(0x00, kApdu), blk(0xC3, {0x05})},   // S(WTX request)
           {blk(0xE3, {0x05}), blk(0xC1, {0x10})},  // S(WTX response) - S(IFS request)
           {blk(0xE1, {0x10}), blk(0x00, kAnswer)}};
  Bytes response;
  EXPECT_EQ(run(kApdu, response), 0);
  EXPECT_EQ(response, kAnswer);
  EXPECT_EQ(card.card_field_size, 16u);
}

TEST_F(T1EngineTest, AsksAgainForABlockWithABadCheckByte) {
  Bytes broken = blk(0x00, kAnswer);
  broken.back() ^= 0x01;
  // 0x81 is R(0) with the check error code: it asks for the card's I(0) again, and the command
  // itself is not repeated.
  steps = {{blk(0x00, kApdu), broken}, {blk(0x81), blk(0x00, kAnswer)}};
  Bytes response;
  EXPECT_EQ(run(kApdu, response), 0);
  EXPECT_EQ(response, kAnswer);
}

TEST_F(T1EngineTest, SendsItsBlockAgainWhenTheCardAsksForIt) {
  // The repeated block keeps N(S) 0, which lets the card tell it from a new command.
  steps = {{blk(0x00, kApdu), blk(0x81)},  // R(0, error): the card missed our I(0)
           {blk(0x00, kApdu), blk(0x00, kAnswer)}};
  Bytes response;
  EXPECT_EQ(run(kApdu, response), 0);
}

TEST_F(T1EngineTest, GivesUpAfterThreeRetriesAndResynchronisesNextTime) {
  Bytes broken = blk(0x00, kAnswer);
  // LEN now says 32 although ten bytes follow, and the LRC, left as it was, no longer matches
  // either.
  broken[2] = 0x20;  // LEN disagrees with the block
  steps = {
      {blk(0x00, kApdu), broken}, {blk(0x81), broken}, {blk(0x81), broken}, {blk(0x81), broken}};
  Bytes response;
  EXPECT_EQ(run(kApdu, response), TQ_ERR_T1_PROTOCOL);
  // After giving up, the two sides may disagree on the sequence bits, so the next run must
  // resynchronise before it sends N(S) 0.
  EXPECT_TRUE(card.resynchronise);
  steps.push_back({blk(0xC0), blk(0xE0)});  // S(RESYNCH) request and response
  steps.push_back({blk(0x00, kApdu), blk(0x00, kAnswer)});
  EXPECT_EQ(run(kApdu, response), 0);
  EXPECT_EQ(response, kAnswer);
}

TEST_F(T1EngineTest, ALinkFailurePassesThrough) {
  steps = {{blk(0x00, kApdu), {}, -65}};
  Bytes response;
  // The link's own code comes back and is not turned into TQ_ERR_T1_PROTOCOL.
  EXPECT_EQ(run(kApdu, response), -65);
  EXPECT_TRUE(card.resynchronise);
}

TEST_F(T1EngineTest, AnAbortFromTheCardFails) {
  // The script ends with the abort, so a block sent in reply to it would fail the test.
  steps = {{blk(0x00, kApdu), blk(0xC2)}};
  Bytes response;
  EXPECT_EQ(run(kApdu, response), TQ_ERR_T1_PROTOCOL);
}

}  // namespace
}  // namespace tq
