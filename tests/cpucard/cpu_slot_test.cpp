/*
 * Exercises tq_cpureset, tq_setcpu and tq_cpudown against a scripted reader. A reset answer is a
 * count byte and the ATR; the call checks the count, hands the ATR to the caller and keeps in the
 * slot state whether the card uses T=1. The tests preset that flag and the send sequence bit
 * through change_line_memory and read them back through line_memory. A reset clears the old
 * values, while the other two calls must leave them alone.
 */
#include <array>

#include "cpucard/cpu_card_fixture.h"
#include "cpucard/t1_block.h"
#include "link/commands.h"
#include "support/link_state_access.h"

namespace tq::testing {
namespace {

using CpuResetTest = CpuCardTest;

TEST_F(CpuResetTest, StoresTheAtrAndItsLength) {
  const Bytes atr{0x3B, 0x90, 0x11, 0x01, 0x55};
  reader.answer(0, counted(atr));
  std::uint8_t length = 0;
  std::array<std::uint8_t, 251> buffer;
  buffer.fill(0xEE);

  ASSERT_EQ(tq_cpureset(dev, &length, buffer.data()), TQ_OK);

  EXPECT_EQ(only_request().command, cmd::kCpuReset);
  EXPECT_TRUE(only_request().payload.empty());
  EXPECT_EQ(length, atr.size());
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 5), atr);
  // The ATR ends at index 4, so a changed byte here would mean a write past its length.
  EXPECT_EQ(buffer[5], 0xEE);
  EXPECT_TRUE(line_memory(dev).contact.t1);
}

// The examples a card can answer with, through the export.
TEST_F(CpuResetTest, AtrDecidesT1Framing) {
  // The high four bits of T0 announce TA1, TB1, TC1 and TD1, lowest bit first. 0x80 announces TD1
  // alone, so 0x01 right after it names T=1; 0x90 puts TA1 in between. 0x60 announces no TD1,
  // which means T=0. The last two ATRs end before the TD1 they announce and count as T=0 too.
  const struct {
    Bytes atr;
    std::uint8_t t1;
  } cases[] = {
      {{0x3B, 0x80, 0x01}, 1}, {{0x3B, 0x90, 0x11, 0x01}, 1}, {{0x3B, 0x60, 0x00, 0x00}, 0},
      {{0x3B, 0x80}, 0},       {{0x3B, 0x90, 0x11}, 0},
  };
  for (const auto& c : cases) {
    reader.answer(0, counted(c.atr));
    std::uint8_t length = 0;
    std::array<std::uint8_t, 251> buffer{};
    ASSERT_EQ(tq_cpureset(dev, &length, buffer.data()), TQ_OK);
    // The cases share one device, so the T=0 ATR that follows two T=1 ATRs also shows the flag
    // going back to 0.
    EXPECT_EQ(line_memory(dev).contact.t1, c.t1)
        << "ATR of " << c.atr.size() << " bytes, T0 " << int{c.atr[1]};
  }
}

TEST_F(CpuResetTest, LongestAtrFillsTheBuffer) {
  Bytes atr(kMaxCardBytes, 0x5A);
  atr[0] = 0x3B;
  atr[1] = 0x80;
  atr[2] = 0x01;
  reader.answer(0, counted(atr));
  std::uint8_t length = 0;
  std::array<std::uint8_t, kMaxCardBytes> buffer{};

  ASSERT_EQ(tq_cpureset(dev, &length, buffer.data()), TQ_OK);
  EXPECT_EQ(length, kMaxCardBytes);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.end()), atr);
}

TEST_F(CpuResetTest, ClearsTheSlotStateEvenWhenTheResetFails) {
  // Both values are zero in a slot as at load, so they are set first; otherwise the checks would
  // pass without any clearing.
  change_line_memory(dev, [](LineMemory& s) { s.contact.t1 = true; });
  change_line_memory(dev, [](LineMemory& s) { s.contact.send_sequence = 1; });
  reader.answer(0x01);
  std::uint8_t length = 0xAA;
  std::array<std::uint8_t, 251> buffer;
  buffer.fill(0xEE);

  EXPECT_EQ(tq_cpureset(dev, &length, buffer.data()), 0x01);

  EXPECT_FALSE(line_memory(dev).contact.t1);
  EXPECT_EQ(line_memory(dev).contact.send_sequence, 0);
  EXPECT_EQ(length, 0xAA);
  EXPECT_EQ(buffer[0], 0xEE);
}

TEST_F(CpuResetTest, RestartsTheSequenceAtZero) {
  change_line_memory(dev, [](LineMemory& s) { s.contact.send_sequence = 1; });
  reader.answer(0, counted(kT1Atr));
  std::uint8_t length = 0;
  std::array<std::uint8_t, 251> buffer{};
  ASSERT_EQ(tq_cpureset(dev, &length, buffer.data()), TQ_OK);
  EXPECT_EQ(line_memory(dev).contact.send_sequence, 0);
}

// The count byte is the reader's; an answer where it does not match what came
// is refused, whichever way it is off, and nothing reaches the caller.
TEST_F(CpuResetTest, RefusesAnAnswerWhoseCountDisagreesWithItsBytes) {
  // In order: no count byte, a count of 5 before two bytes, a count of 1 before two bytes, and a
  // count of 255 before none. The status is 0 each time, so only the count can cause the refusal.
  const Bytes answers[] = {{}, {0x05, 0x3B, 0x80}, {0x01, 0x3B, 0x80}, {0xFF}};
  for (const Bytes& answer : answers) {
    reader.answer(0, answer);
    std::uint8_t length = 0xAA;
    std::array<std::uint8_t, 251> buffer;
    buffer.fill(0xEE);
    EXPECT_EQ(tq_cpureset(dev, &length, buffer.data()), TQ_ERR_LINK);
    EXPECT_EQ(length, 0xAA);
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_FALSE(line_memory(dev).contact.t1);
  }
}

using CpuSlotTest = CpuCardTest;

TEST_F(CpuSlotTest, SetcpuPassesTheSettingByte) {
  change_line_memory(dev, [](LineMemory& s) { s.contact.t1 = true; });
  change_line_memory(dev, [](LineMemory& s) { s.contact.send_sequence = 1; });
  // The answer carries a byte that tq_setcpu has no parameter to return; the call still succeeds.
  reader.answer(0, {0x99});
  EXPECT_EQ(tq_setcpu(dev, 0x5C), TQ_OK);
  EXPECT_EQ(only_request().command, cmd::kSetCpu);
  EXPECT_EQ(only_request().payload, Bytes{0x5C});
  EXPECT_TRUE(line_memory(dev).contact.t1);
  EXPECT_EQ(line_memory(dev).contact.send_sequence, 1);
}

TEST_F(CpuSlotTest, CpudownSendsNoPayloadAndKeepsTheFraming) {
  change_line_memory(dev, [](LineMemory& s) { s.contact.t1 = true; });
  change_line_memory(dev, [](LineMemory& s) { s.contact.send_sequence = 1; });
  reader.answer(0);
  EXPECT_EQ(tq_cpudown(dev), TQ_OK);
  EXPECT_EQ(only_request().command, cmd::kCpuDown);
  EXPECT_TRUE(only_request().payload.empty());
  EXPECT_TRUE(line_memory(dev).contact.t1);
  EXPECT_EQ(line_memory(dev).contact.send_sequence, 1);
}

TEST_F(CpuSlotTest, ReaderStatusComesBackUnchanged) {
  // Two different codes show that a reader status is not folded into one common error.
  reader.answer(0x0C);
  EXPECT_EQ(tq_cpudown(dev), 0x0C);
  reader.answer(0x0D);
  EXPECT_EQ(tq_setcpu(dev, 1), 0x0D);
}

}  // namespace
}  // namespace tq::testing
