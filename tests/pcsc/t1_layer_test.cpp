// The driver's T=1 layer against a card scripted block by block: each step
// is the block the driver must send and the card's answer to it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "slots.h"
#include "t1_layer.h"

namespace tq::pcsc {
namespace {

using Bytes = std::vector<std::uint8_t>;

// NAD 0, PCB, LEN, INF, LRC, written out here rather than taken from the layer.
Bytes blk(std::uint8_t pcb, Bytes inf = {}) {
  // The check byte is the XOR of all bytes before it, so it must be added last: blk(0x90) gives 00
  // 90 00 90. LEN is a single byte, so inf must stay within 255 bytes.
  Bytes block;
  block.reserve(inf.size() + 4);
  block.push_back(0x00);
  block.push_back(pcb);
  block.push_back(static_cast<std::uint8_t>(inf.size()));
  block.insert(block.end(), inf.begin(), inf.end());
  std::uint8_t lrc = 0;
  for (const std::uint8_t b : block) lrc ^= b;
  block.push_back(lrc);
  return block;
}

Bytes range(std::uint8_t first, std::size_t count) {
  Bytes bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

Bytes part(const Bytes& bytes, std::size_t from, std::size_t count) {
  return Bytes(bytes.begin() + from, bytes.begin() + from + count);
}

struct Step {
  Bytes sent;
  Bytes answer;
  std::int16_t status = 0;
};

// state, steps and next_ last for the whole test, so a second run() goes on from the first: append
// its blocks to steps instead of replacing them.
class T1LayerTest : public ::testing::Test {
 protected:
  std::int16_t run(const Bytes& apdu, Bytes& response) {
    BlockExchange exchange = [this](std::span<const std::uint8_t> block, Bytes& answer) {
      // A block beyond the script fails the test and returns a negative status, so steps is not
      // read past its end.
      if (next_ >= steps.size()) {
        ADD_FAILURE() << "unexpected block";
        return std::int16_t{-16};
      }
      const Step& step = steps[next_++];
      EXPECT_EQ(Bytes(block.begin(), block.end()), step.sent) << "block " << next_;
      answer = step.answer;
      return step.status;
    };
    return t1_transceive(state, apdu, response, exchange);
  }
  void TearDown() override { EXPECT_EQ(next_, steps.size()) << "blocks not sent"; }

  T1State state;
  std::vector<Step> steps;

 private:
  std::size_t next_ = 0;
};

const Bytes kApdu{0x00, 0x84, 0x00, 0x00, 0x08};
const Bytes kAnswer{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x90, 0x00};

TEST_F(T1LayerTest, OneBlockEachWayAndTheSequenceBitsMove) {
  steps = {{blk(0x00, kApdu), blk(0x00, kAnswer)}};
  Bytes response;
  EXPECT_EQ(run(kApdu, response), 0);
  EXPECT_EQ(response, kAnswer);
  // Each side's one-bit number flips after its I-block, so the next command and answer carry N(S)
  // = 1, which is PCB 0x40.
  EXPECT_EQ(state.ns, 1);
  EXPECT_EQ(state.nr, 1);
  steps.push_back({blk(0x40, kApdu), blk(0x40, kAnswer)});
  EXPECT_EQ(run(kApdu, response), 0);
}

TEST_F(T1LayerTest, ChainsACommandLongerThanTheCardsIfsc) {
  // Ten bytes at 4 per block go out as 4, 4 and 2. Bit 0x20 of the PCB says more follows, and the
  // card's R-block names the number it expects next.
  state.ifsc = 4;
  const Bytes apdu = range(0x10, 10);
  steps = {{blk(0x20, part(apdu, 0, 4)), blk(0x90)},  // I(0, more) - R(1)
           {blk(0x60, part(apdu, 4, 4)), blk(0x80)},  // I(1, more) - R(0)
           {blk(0x00, part(apdu, 8, 2)), blk(0x00, {0x90, 0x00})}};
  Bytes response;
  EXPECT_EQ(run(apdu, response), 0);
  EXPECT_EQ(response, (Bytes{0x90, 0x00}));
  EXPECT_EQ(state.ns, 1);  // three blocks sent
}

TEST_F(T1LayerTest, AcknowledgesAChainedAnswerWithReceiveReady) {
  const Bytes answer = range(0x30, 12);
  steps = {{blk(0x00, kApdu), blk(0x20, part(answer, 0, 5))},  // I(0, more)
           {blk(0x90), blk(0x60, part(answer, 5, 5))},         // R(1) - I(1, more)
           {blk(0x80), blk(0x00, part(answer, 10, 2))}};       // R(0) - I(0)
  Bytes response;
  EXPECT_EQ(run(kApdu, response), 0);
  EXPECT_EQ(response, answer);
  EXPECT_EQ(state.nr, 1);
}

TEST_F(T1LayerTest, AnswersWaitingTimeExtensionAndIfsRequests) {
  // Each S-response repeats the request's INF and sets bit 0x20 in its PCB: C3 becomes E3, C1
  // becomes E1. Neither uses up a sequence number, so the card's answer is still I(0).
  steps = {{blk(0x00, kApdu), blk(0xC3, {0x05})},   // S(WTX request)
           {blk(0xE3, {0x05}), blk(0xC1, {0x10})},  // S(WTX response) - S(IFS request)
           {blk(0xE1, {0x10}), blk(0x00, kAnswer)}};
  Bytes response;
  EXPECT_EQ(run(kApdu, response), 0);
  EXPECT_EQ(response, kAnswer);
  EXPECT_EQ(state.ifsc, 16u);
}

TEST_F(T1LayerTest, AsksAgainForABlockWithABadCheckByte) {
  Bytes broken = blk(0x00, kAnswer);
  // The data stay intact and one bit of the LRC is wrong. The layer's 0x81 is R(0) with an error
  // code: nr has not moved, so I(0) is requested again.
  broken.back() ^= 0x01;
  steps = {{blk(0x00, kApdu), broken}, {blk(0x81), blk(0x00, kAnswer)}};
  Bytes response;
  EXPECT_EQ(run(kApdu, response), 0);
  EXPECT_EQ(response, kAnswer);
}

TEST_F(T1LayerTest, SendsItsBlockAgainWhenTheCardAsksForIt) {
  // The repeated block keeps its number, because N(R) = 0 names the very block just sent.
  steps = {{blk(0x00, kApdu), blk(0x81)},  // R(0, error): the card missed our I(0)
           {blk(0x00, kApdu), blk(0x00, kAnswer)}};
  Bytes response;
  EXPECT_EQ(run(kApdu, response), 0);
}

TEST_F(T1LayerTest, GivesUpAfterThreeRetriesAndResynchronisesNextTime) {
  Bytes broken = blk(0x00, kAnswer);
  broken[2] = 0x20;  // LEN disagrees with the block
  // One I-block and three R(0, error) requests, all answered badly, use up the retries. The
  // failure is kept in state, so the next run() sends S(RESYNCH) before its I-block and numbering
  // starts at 0.
  steps = {
      {blk(0x00, kApdu), broken}, {blk(0x81), broken}, {blk(0x81), broken}, {blk(0x81), broken}};
  Bytes response;
  EXPECT_EQ(run(kApdu, response), kT1ProtocolError);
  EXPECT_TRUE(state.resync);
  steps.push_back({blk(0xC0), blk(0xE0)});  // S(RESYNCH) request and response
  steps.push_back({blk(0x00, kApdu), blk(0x00, kAnswer)});
  EXPECT_EQ(run(kApdu, response), 0);
  EXPECT_EQ(response, kAnswer);
}

TEST_F(T1LayerTest, ALinkFailurePassesThrough) {
  // With one step in the script, the link's status must come back unchanged and without a retry.
  steps = {{blk(0x00, kApdu), {}, -65}};
  Bytes response;
  EXPECT_EQ(run(kApdu, response), -65);
  EXPECT_TRUE(state.resync);
}

TEST_F(T1LayerTest, AnAbortFromTheCardFails) {
  steps = {{blk(0x00, kApdu), blk(0xC2)}};
  Bytes response;
  EXPECT_EQ(run(kApdu, response), kT1ProtocolError);
}

struct AtrCase {
  const char* name;
  Bytes atr;
  bool t1;
  std::size_t ifsc;
};

TEST(AtrTest, ProtocolAndIfscFromTheInterfaceBytes) {
  // The high half of T0 tells which of TA1 to TD1 follow. SimT0 has 6, so no TD1 and hence T=0.
  // SimT1 has 8, and its TD1 of 01 names T=1 but announces no IFSC, which leaves the default 32.
  // CutShort announces a TD1 that is not there and gets the same result as an empty ATR.
  const AtrCase cases[] = {
      {"SimT0",
       {0x3B, 0x69, 0x00, 0x00, 0x54, 0x51, 0x53, 0x49, 0x4D, 0x2D, 0x54, 0x3D, 0x30},
       false,
       32},
      {"SimT1", {0x3B, 0x88, 0x01, 0x54, 0x51, 0x53, 0x49, 0x4D, 0x2D, 0x54, 0x31, 0x93}, true, 32},
      // TA1 TC1 TD1(T=1) TD2(T=1, TA3 TB3 TD3) TA3 = FE
      {"Ifsc254",
       {0x3B, 0xDA, 0x18, 0xFF, 0x81, 0xB1, 0xFE, 0x75, 0x1F, 0x03, 0x00, 0x31},
       true,
       254},
      {"Empty", {}, false, 32},
      {"CutShort", {0x3B, 0x80}, false, 32}};
  for (const AtrCase& c : cases) {
    EXPECT_EQ(atr_names_t1(c.atr), c.t1) << c.name;
    EXPECT_EQ(ifsc_from_atr(c.atr), c.ifsc) << c.name;
  }
}

TEST(T0Test, CaseFourLosesItsLeAndTheOtherCasesPassUnchanged) {
  const Bytes case1{0x00, 0xA4, 0x00, 0x00};
  const Bytes case2{0x00, 0x84, 0x00, 0x00, 0x08};
  const Bytes case3{0x00, 0xA4, 0x00, 0x00, 0x02, 0x3F, 0x00};
  // The last 00 is Le, after Lc = 2 and two data bytes; dropping it gives case 3. In case 2 the
  // fifth byte is Le too, but there it is P3 of the header and must stay.
  const Bytes case4{0x00, 0xA4, 0x00, 0x00, 0x02, 0x3F, 0x00, 0x00};
  EXPECT_EQ(t0_command(case1), case1);
  EXPECT_EQ(t0_command(case2), case2);
  EXPECT_EQ(t0_command(case3), case3);
  EXPECT_EQ(t0_command(case4), case3);
}

}  // namespace
}  // namespace tq::pcsc
