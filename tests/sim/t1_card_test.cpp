// The contact card in the slot: its ATRs, the card application, and the T=1
// block layer (LRC and N(S) of the reader's blocks, the card's own N(S)).
#include <gtest/gtest.h>

#include <vector>

#include "cards/cpu_card.h"
#include "line/line_frames.h"

namespace tq::sim::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The frame is a zero address byte, the control byte, a one-byte length, the data and the XOR of
// all bytes before it, so xor_of() over a whole frame gives 0. For example, block(0x81, {}) is 00
// 81 00 81.
Bytes block(std::uint8_t pcb, const Bytes& inf) {
  Bytes b;
  b.push_back(0x00);
  b.push_back(pcb);
  b.push_back(static_cast<std::uint8_t>(inf.size()));
  for (const std::uint8_t byte : inf) b.push_back(byte);
  b.push_back(xor_of(b));
  return b;
}

const Bytes kGetChallenge{0x00, 0x84, 0x00, 0x00, 0x08};
const Bytes kSelectFile{0x00, 0xA4, 0x00, 0x00, 0x02, 0x00, 0x01};
// Reads 4 bytes at offset 0x0010. Each byte expected from the file equals its own offset, hence 10
// 11 12 13 as the answer.
const Bytes kReadFour{0x00, 0xB0, 0x00, 0x10, 0x04};

TEST(CpuCardAtr, TdOneNamesTheProtocol) {
  CpuCard t0(CpuCardKind::t0);
  const auto atr0 = t0.reset();
  ASSERT_GE(atr0.size(), 3u);
  EXPECT_EQ(atr0[1] & 0x80, 0);  // no TD1: T=0
  CpuCard t1(CpuCardKind::t1);
  const auto atr1 = t1.reset();
  ASSERT_GE(atr1.size(), 3u);
  // Exactly 0x80 means no other interface byte comes before TD1, which is why the protocol number
  // can be read at index 2.
  EXPECT_EQ(atr1[1] & 0xF0, 0x80);  // TD1 only
  EXPECT_EQ(atr1[2] & 0x0F, 1);
  EXPECT_EQ(xor_of(atr1.subspan(1)), 0);  // TCK
  EXPECT_TRUE(CpuCard(CpuCardKind::none).reset().empty());
}

TEST(CardApplication, AnswersWithProperStatusWords) {
  CardApplication app;
  EXPECT_EQ(app.process(kReadFour), (Bytes{0x69, 0x86}));  // no file selected yet
  EXPECT_EQ(app.process(kSelectFile), (Bytes{0x90, 0x00}));
  EXPECT_EQ(app.process(kReadFour), (Bytes{0x10, 0x11, 0x12, 0x13, 0x90, 0x00}));
  // Only FE and FF remain at offset 0xFE of the 256-byte file, so the answer is short and ends in
  // the warning 62 82. Offset 0x0100 lies past the end and gets an error without data.
  EXPECT_EQ(app.process(Bytes{0x00, 0xB0, 0x00, 0xFE, 0x04}), (Bytes{0xFE, 0xFF, 0x62, 0x82}));
  EXPECT_EQ(app.process(Bytes{0x00, 0xB0, 0x01, 0x00, 0x04}), (Bytes{0x6B, 0x00}));
  Bytes select_aid{0x00, 0xA4, 0x04, 0x00, sizeof kApplicationAid};
  select_aid.insert(select_aid.end(), std::begin(kApplicationAid), std::end(kApplicationAid));
  EXPECT_EQ(app.process(select_aid), (Bytes{0x90, 0x00}));
  EXPECT_EQ(app.process(Bytes{0x00, 0xA4, 0x04, 0x00, 0x02, 0xA0, 0x01}), (Bytes{0x6A, 0x82}));
  const Bytes challenge = app.process(kGetChallenge);
  ASSERT_EQ(challenge.size(), 10u);
  // The challenge differs from call to call, so it is compared with the one the application
  // remembers; the last 2 of the 10 bytes are the status.
  EXPECT_EQ(Bytes(challenge.begin(), challenge.begin() + 8), app.last_challenge());
  EXPECT_EQ(app.process(Bytes{0x00, 0xCA, 0x00, 0x00, 0x00}), (Bytes{0x6D, 0x00}));
  EXPECT_EQ(app.process(Bytes{0xA0, 0x84, 0x00, 0x00, 0x08}), (Bytes{0x6E, 0x00}));
}

TEST(T1Card, InformationBlocksAlternateTheirSendSequence) {
  CpuCard card(CpuCardKind::t1);
  card.reset();
  const Bytes first = card.exchange(block(0x00, kGetChallenge));
  ASSERT_EQ(first.size(), 4u + 10u);
  EXPECT_EQ(first[0], 0x00);
  EXPECT_EQ(first[1], 0x00);  // the card's N(S) = 0
  EXPECT_EQ(first[2], 10);
  EXPECT_EQ(xor_of(first), 0);
  EXPECT_EQ(Bytes(first.begin() + 3, first.begin() + 11), card.application().last_challenge());
  // Bit 0x40 carries N(S). Reader and card each toggle their own, so the third exchange is back at
  // 0x00.
  EXPECT_EQ(card.exchange(block(0x40, kSelectFile)), block(0x40, {0x90, 0x00}));
  EXPECT_EQ(card.exchange(block(0x00, kReadFour)),
            block(0x00, {0x10, 0x11, 0x12, 0x13, 0x90, 0x00}));
}

TEST(T1Card, FaultyBlocksDrawReceiveReadyWithTheExpectedSequence) {
  CpuCard card(CpuCardKind::t1);
  card.reset();
  Bytes bad_lrc = block(0x00, kSelectFile);
  bad_lrc.back() ^= 0x01;
  EXPECT_EQ(card.exchange(bad_lrc), block(0x81, {}));  // N(R) 0, parity error
  Bytes bad_length = block(0x00, kSelectFile);
  bad_length[2] = 3;
  // The check byte is zeroed first so that it does not enter its own XOR. The LRC is then right,
  // and only the length (3 for 7 data bytes) is wrong.
  bad_length.back() = 0;
  bad_length.back() = xor_of(bad_length);
  EXPECT_EQ(card.exchange(bad_length), block(0x81, {}));
  // The two faulty blocks did not advance the sequence: the card still expects 0 and says so with
  // 0x82.
  EXPECT_EQ(card.exchange(block(0x40, kSelectFile)), block(0x82, {}));  // wrong N(S)
  const Bytes answer = card.exchange(block(0x00, kSelectFile));
  EXPECT_EQ(answer, block(0x00, {0x90, 0x00}));
  // Block 0 has now been accepted, so the card expects 1, which sets bit 0x10 in its reply.
  EXPECT_EQ(card.exchange(block(0x00, kSelectFile)), block(0x92, {}));  // repeated N(S)
  EXPECT_EQ(card.exchange(block(0x90, {})), answer);  // the reader asks for the block again
  // The response is the request's control byte with bit 0x20 set, and the data comes back
  // unchanged.
  EXPECT_EQ(card.exchange(block(0xC1, {0xFE})), block(0xE1, {0xFE}));  // IFS request
}

}  // namespace
}  // namespace tq::sim::testing
