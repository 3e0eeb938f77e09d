// Two readers, each with a T=1 card in its contact slot: every device keeps
// its own framing and sequence bit, so an exchange with one card never moves
// the bit the other card expects next. The bytes below are the reader's APDU
// command (count, then the block: NAD, PCB, LEN, INF, LRC) as ISO/IEC 7816-3
// builds an information block.
#include <gtest/gtest.h>

#include <array>

#include "cpucard/cpu_card_fixture.h"
#include "tqreader_ext.h"

namespace tq::testing {
namespace {

constexpr std::int32_t kSecond = 81;
const Bytes kApdu{0x00, 0xB0, 0x00, 0x00, 0x02};

// The APDU command's payload: the block's length, then the block.
Bytes block_command(std::uint8_t pcb) {
  Bytes block{0x00, pcb, static_cast<std::uint8_t>(kApdu.size())};
  block.insert(block.end(), kApdu.begin(), kApdu.end());
  std::uint8_t lrc = 0;
  for (std::uint8_t byte : block) lrc ^= byte;
  block.push_back(lrc);
  return counted(block);
}

// An answer block (NAD 0, PCB 0, LEN 2, 90 00, LRC), as the reader counts it.
const Bytes kAnswerBlock = counted({0x00, 0x00, 0x02, 0x90, 0x00, 0x92});

class TwoCardsTest : public CpuCardTest {
 protected:
  TwoCardsTest() : second_port(platform.port(1)), second_reader(second_port) {
    second_port.open = true;
    store_port(1, &second_port);
  }

  void TearDown() override {
    CpuCardTest::TearDown();
    for (const std::string& text : second_reader.unexpected()) {
      ADD_FAILURE() << "second reader got " << text;
    }
  }

  // Resets the second reader's card, answering with this ATR.
  void reset_second_card(const Bytes& atr) {
    second_reader.answer(0, counted(atr));
    std::uint8_t length = 0;
    std::array<std::uint8_t, 251> buffer{};
    ASSERT_EQ(tq_cpureset(kSecond, &length, buffer.data()), TQ_OK);
  }

  static std::int16_t apdu(std::int32_t device) {
    std::uint8_t length = 0;
    std::array<std::uint8_t, 251> response{};
    return tq_cpuapdu(device, static_cast<std::uint8_t>(kApdu.size()), kApdu.data(), &length,
                      response.data());
  }

  FakePort& second_port;
  ScriptedReader second_reader;
};

TEST_F(TwoCardsTest, EachDeviceMovesItsOwnSequenceBit) {
  reset_card(kT1Atr);
  reset_second_card(kT1Atr);

  reader.answer(0, kAnswerBlock).answer(0, kAnswerBlock);
  second_reader.answer(0, kAnswerBlock);
  EXPECT_EQ(apdu(dev), TQ_OK);      // first card: N(S) 0
  EXPECT_EQ(apdu(kSecond), TQ_OK);  // second card: N(S) 0, its own first block
  EXPECT_EQ(apdu(dev), TQ_OK);      // first card: N(S) 1

  EXPECT_EQ(payloads_since_reset(), (std::vector<Bytes>{block_command(0x00), block_command(0x40)}));
  ASSERT_EQ(second_reader.requests().size(), 2u);
  EXPECT_EQ(second_reader.requests()[1].payload, block_command(0x00));
}

TEST_F(TwoCardsTest, AResetDecidesTheFramingOfItsOwnDeviceOnly) {
  reset_card(kT1Atr);
  reset_second_card(kT0Atr);

  EXPECT_EQ(tqx_cpu_protocol(dev), 1);
  EXPECT_EQ(tqx_cpu_protocol(kSecond), 0);
  // T=0: the APDU goes as it is.
  second_reader.answer(0, counted({0x90, 0x00}));
  EXPECT_EQ(apdu(kSecond), TQ_OK);
  ASSERT_EQ(second_reader.requests().size(), 2u);
  EXPECT_EQ(second_reader.requests()[1].payload, counted(kApdu));
}

TEST_F(TwoCardsTest, EachDeviceHasItsOwnFrameSequence) {
  reader.answer(0).answer(0);
  second_reader.answer(0);
  EXPECT_EQ(tq_beep(dev, 0), TQ_OK);
  EXPECT_EQ(tq_beep(kSecond, 0), TQ_OK);
  EXPECT_EQ(tq_beep(dev, 0), TQ_OK);
  ASSERT_EQ(reader.requests().size(), 2u);
  EXPECT_EQ(reader.requests()[0].sequence, 0);
  EXPECT_EQ(reader.requests()[1].sequence, 1);  // the second reader's frame took none of its
  ASSERT_EQ(second_reader.requests().size(), 1u);
  EXPECT_EQ(second_reader.requests()[0].sequence, 0);
}

}  // namespace
}  // namespace tq::testing
