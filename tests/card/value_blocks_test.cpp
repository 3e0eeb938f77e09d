/*
 * Checks how values are written, read and changed in two block formats. On a card of type 16,
 * tq_initval, tq_readval and tq_decrement ignore their block argument and work on 16-bit records
 * in block 4; with the default type they use the Mifare Classic layout at the given block. The _ml
 * calls use the records without needing type 16, and tq_increment stays with the Classic format on
 * both types. Tests queue the reader's answers first, then make the call and compare frames,
 * result and output variable.
 */
#include <array>

#include "card/card_fixture.h"
#include "link/commands.h"
#include "tqreader.h"

namespace tq::testing {
namespace {

using tq::testing::PrintTo;

class ValueBlocksTest : public CardTest {
 protected:
  // Call this before the call under test, which looks at the stored type to choose its format.
  void use_sixteen_bit_card() {
    change_link_state([](LinkState& s) { s.last_card_type = 16; });
  }
};

// 300 in the Mifare Classic format at block 5.
const Bytes kClassic300{0x2C, 0x01, 0x00, 0x00, 0xD3, 0xFE, 0xFF, 0xFF,
                        0x2C, 0x01, 0x00, 0x00, 0x05, 0xFA, 0x05, 0xFA};
// 300 in the first 16-bit record, the rest 0xFF.
const Bytes kSixteenBit300 = Bytes{0x2C, 0x01, 0xD3, 0xFE} + Bytes(12, 0xFF);

// --- Formatting ------------------------------------------------------------------

TEST_F(ValueBlocksTest, InitvalWritesTheClassicValueBlock) {
  reader.answer(0);
  EXPECT_EQ(tq_initval(dev, 5, 300), TQ_OK);
  EXPECT_EQ(only_request().command, cmd::kWrite);
  // 300 is 0x0000012C. Bytes 0 to 3 hold it low byte first, 4 to 7 its complement, 8 to 11 a
  // second copy, and 12 to 15 the block number 05 and its complement FA, twice.
  EXPECT_EQ(only_request().payload, Bytes{5} + kClassic300);
}

// The three calls must give one identical payload, whether they name block 9 or none. The 0xFF
// filler also keeps the second record invalid, since FF FF is not the complement of FF FF.
TEST_F(ValueBlocksTest, SixteenBitFormatAlwaysWritesBlockFour) {
  reader.answer(0).answer(0).answer(0);
  EXPECT_EQ(tq_initval_ml(dev, 300), TQ_OK);
  use_sixteen_bit_card();
  EXPECT_EQ(tq_initval(dev, 9, 300), TQ_OK);
  EXPECT_EQ(tq_initval(dev, 9, 0xFFFF012C), TQ_OK);  // only the low 16 bits count
  for (const Request& request : reader.requests()) {
    EXPECT_EQ(request.payload, Bytes{4} + kSixteenBit300);
  }
}

TEST_F(ValueBlocksTest, InitvalPassesTheWritesStatusOn) {
  reader.answer(8);
  EXPECT_EQ(tq_initval(dev, 5, 300), 8);
}

// --- Reading, Mifare Classic format ---------------------------------------------------

struct ClassicReadCase {
  const char* name;
  std::size_t damaged;  // index of a byte flipped in kClassic300, or 16 for none
  std::int16_t result;
};

class ClassicReadTest : public ValueBlocksTest,
                        public ::testing::WithParamInterface<ClassicReadCase> {};

// The read compares bytes 0 to 3 with 8 to 11, byte 12 with 14 and byte 13 with 15. Flipping one
// bit of one copy is enough to make such a pair differ.
TEST_P(ClassicReadTest, ComparesTheValueCopiesAndTheAddressCopiesOnly) {
  Bytes block = kClassic300;
  // Index 16 is past the last byte, so the Intact row flips nothing.
  if (GetParam().damaged < block.size()) block[GetParam().damaged] ^= 0x40;
  reader.answer(0, block);
  std::uint32_t value = 0xDEADBEEF;
  EXPECT_EQ(tq_readval(dev, 5, &value), GetParam().result);
  EXPECT_EQ(only_request().command, cmd::kRead);
  EXPECT_EQ(only_request().payload, Bytes{5});
  // The output is written only once the comparisons have passed; after TQ_ERR_CHECK the caller
  // still has the old content.
  EXPECT_EQ(value, GetParam().result == TQ_OK ? 300u : 0xDEADBEEFu);
}

INSTANTIATE_TEST_SUITE_P(Bytes, ClassicReadTest,
                         ::testing::Values(ClassicReadCase{"Intact", 16, TQ_OK},
                                           // The complemented copy is deliberately not compared.
                                           ClassicReadCase{"Complement4", 4, TQ_OK},
                                           ClassicReadCase{"Complement7", 7, TQ_OK},
                                           ClassicReadCase{"Value0", 0, TQ_ERR_CHECK},
                                           ClassicReadCase{"Value3", 3, TQ_ERR_CHECK},
                                           ClassicReadCase{"Copy8", 8, TQ_ERR_CHECK},
                                           ClassicReadCase{"Copy11", 11, TQ_ERR_CHECK},
                                           ClassicReadCase{"Address12", 12, TQ_ERR_CHECK},
                                           ClassicReadCase{"Address13", 13, TQ_ERR_CHECK},
                                           ClassicReadCase{"Address14", 14, TQ_ERR_CHECK},
                                           ClassicReadCase{"Address15", 15, TQ_ERR_CHECK}),
                         CaseName{});

TEST_F(ValueBlocksTest, ClassicAddressNeedNotComplementItself) {
  // Bytes 13 and 15 agree with each other but are not NOT byte 12.
  Bytes block = kClassic300;
  // The address part becomes 05 05 05 05. Bytes 12 and 14 agree and so do 13 and 15, which is all
  // the read asks for.
  block[13] = block[15] = 0x05;
  reader.answer(0, block);
  std::uint32_t value = 0;
  EXPECT_EQ(tq_readval(dev, 5, &value), TQ_OK);
  EXPECT_EQ(value, 300u);
}

// Four different bytes reveal any swap, and 0x92 on top sets bit 31, so the value has to be
// handled as unsigned. The zero complement and the address 1, 2, 1, 2 are accepted because neither
// takes part in a check beyond the matching copies.
TEST_F(ValueBlocksTest, ClassicValueComesLeastSignificantByteFirst) {
  reader.answer(0, Bytes{0x78, 0x56, 0x34, 0x92} + Bytes(4, 0) + Bytes{0x78, 0x56, 0x34, 0x92} +
                       Bytes{1, 2, 1, 2});
  std::uint32_t value = 0;
  EXPECT_EQ(tq_readval(dev, 1, &value), TQ_OK);
  EXPECT_EQ(value, 0x92345678u);
}

// Status 4 is passed on as it is, while a good status with 15 data bytes instead of 16 becomes
// TQ_ERR_LINK.
TEST_F(ValueBlocksTest, ReadFailureLeavesTheValueAlone) {
  reader.answer(4).answer(0, Bytes(15, 0));
  std::uint32_t value = 7;
  EXPECT_EQ(tq_readval(dev, 5, &value), 4);
  EXPECT_EQ(tq_readval(dev, 5, &value), TQ_ERR_LINK);
  EXPECT_EQ(value, 7u);
}

// --- Reading, 16-bit format ----------------------------------------------------------

// A 16-bit block from two records (value, complement-ok) and a filler.
Bytes sixteen_bit_block(std::uint16_t first, bool first_ok, std::uint16_t second, bool second_ok) {
  // A bad record repeats the high byte where its complement belongs, which can never match, as no
  // byte equals its own complement. For 300 a good record is 2C 01 D3 FE and a bad one 2C 01 D3
  // 01.
  const auto record = [](std::uint16_t value, bool ok) {
    const std::uint8_t low = static_cast<std::uint8_t>(value);
    const std::uint8_t high = static_cast<std::uint8_t>(value >> 8);
    return Bytes{low, high, static_cast<std::uint8_t>(~low),
                 static_cast<std::uint8_t>(ok ? ~high : high)};
  };
  return record(first, first_ok) + record(second, second_ok) + Bytes(8, 0x00);
}

// Each row is one block image put through all three RecordTest bodies. Two result columns are
// needed because a block with no valid record gives TQ_ERR_INVALID from tq_readval but
// TQ_ERR_CHECK from the other calls.
struct RecordCase {
  const char* name;
  Bytes block;
  std::int16_t readval;     // result of tq_readval on a type-16 card
  std::int16_t readval_ml;  // result of tq_readval_ml and of the 16-bit decrements
  std::uint16_t value;
  // First payload byte of the decrement: 4 names the first record, 5 the second. Where no record
  // is valid, this and value are not compared.
  std::uint8_t record_name;
};

class RecordTest : public ValueBlocksTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecordTest, ReadvalPicksTheFirstValidRecordAndKeepsTheUpperHalf) {
  use_sixteen_bit_card();
  reader.answer(0, GetParam().block);
  std::uint32_t value = 0xFFFFFFFF;
  EXPECT_EQ(tq_readval(dev, 9, &value), GetParam().readval);
  EXPECT_EQ(only_request().payload, Bytes{4});
  // Only the low 16 bits are replaced: reading 300 over 0xFFFFFFFF leaves 0xFFFF012C. A caller who
  // wants the plain number must clear the variable beforehand.
  EXPECT_EQ(value, GetParam().readval == TQ_OK ? 0xFFFF0000u | GetParam().value : 0xFFFFFFFFu);
}

TEST_P(RecordTest, ReadvalMlPicksTheFirstValidRecord) {
  reader.answer(0, GetParam().block);
  std::uint16_t value = 0xBEEF;
  EXPECT_EQ(tq_readval_ml(dev, &value), GetParam().readval_ml);
  EXPECT_EQ(only_request().payload, Bytes{4});
  EXPECT_EQ(value, GetParam().readval_ml == TQ_OK ? GetParam().value : 0xBEEF);
}

// The 16-bit decrement first reads block 4 to find a valid record and then names that record.
// Without one it stops after the read, and in neither case does a transfer follow, unlike the
// Classic form.
TEST_P(RecordTest, DecrementNamesTheRecordAndSendsNoTransfer) {
  for (int form = 0; form < 2; ++form) {
    SCOPED_TRACE(form == 0 ? "tq_decrement_ml" : "tq_decrement");
    port.clear_log();
    // The requests of the first form stay in the list, so only commands past this count belong to
    // the current one.
    const std::size_t before = reader.requests().size();
    reader.answer(0, GetParam().block);
    // Queue the second answer only when a decrement will follow; a leftover would stand ahead of
    // the block meant for the next form's read.
    if (GetParam().readval_ml == TQ_OK) reader.answer(0);
    // The type is not set back within the loop, so tq_decrement_ml has to come first to run on the
    // default type.
    if (form == 1) use_sixteen_bit_card();
    const std::int16_t result =
        form == 0 ? tq_decrement_ml(dev, 0x0102) : tq_decrement(dev, 9, 0xABCD0102);
    EXPECT_EQ(result, GetParam().readval_ml);
    Bytes expected{cmd::kRead};
    if (GetParam().readval_ml == TQ_OK) expected.push_back(cmd::kDecrement);
    const Bytes seen = commands();
    EXPECT_EQ(Bytes(seen.begin() + static_cast<std::ptrdiff_t>(before), seen.end()), expected);
    if (GetParam().readval_ml == TQ_OK) {
      // The amount is cut to 16 bits and sent in four bytes, low byte first, so the 0xABCD given
      // to tq_decrement vanishes and both forms send 02 01 00 00.
      EXPECT_EQ(reader.requests().back().payload,
                (Bytes{GetParam().record_name, 0x02, 0x01, 0x00, 0x00}));
    }
  }
}

// BothValid shows that the first record wins, 300 over 9; SecondValid falls through to 0xF00D in
// record 5. AsFormatted ties reading to the very bytes that tq_initval writes on type 16.
INSTANTIATE_TEST_SUITE_P(
    Records, RecordTest,
    ::testing::Values(
        RecordCase{"FirstValid", sixteen_bit_block(300, true, 9, false), TQ_OK, TQ_OK, 300, 4},
        RecordCase{"BothValid", sixteen_bit_block(300, true, 9, true), TQ_OK, TQ_OK, 300, 4},
        RecordCase{"SecondValid", sixteen_bit_block(300, false, 0xF00D, true), TQ_OK, TQ_OK, 0xF00D,
                   5},
        RecordCase{"NoneValid", sixteen_bit_block(1, false, 2, false), TQ_ERR_INVALID, TQ_ERR_CHECK,
                   0, 0},
        RecordCase{"AsFormatted", kSixteenBit300, TQ_OK, TQ_OK, 300, 4}),
    CaseName{});

// A stored number equal to the card type is ordinary data and must not affect the choice of
// format.
TEST_F(ValueBlocksTest, RecordValueSixteenReadsIntoTheLowHalf) {
  use_sixteen_bit_card();
  reader.answer(0, sixteen_bit_block(16, true, 0, false));
  std::uint32_t value = 0xFFFFFFFF;
  EXPECT_EQ(tq_readval(dev, 0, &value), TQ_OK);
  EXPECT_EQ(value, 0xFFFF0010u);
}

// --- Card value operations ---------------------------------------------------------

TEST_F(ValueBlocksTest, RestoreAndTransferSendTheBlock) {
  // On Mifare Classic, restore loads a block into the card's internal register and transfer stores
  // that register, so 6 followed by 7 is the way to copy a value.
  reader.answer(0).answer(3);
  EXPECT_EQ(tq_restore(dev, 6), TQ_OK);
  EXPECT_EQ(tq_transfer(dev, 7), 3);
  EXPECT_EQ(commands(), (Bytes{cmd::kRestore, cmd::kTransfer}));
  EXPECT_EQ(reader.requests()[0].payload, Bytes{6});
  EXPECT_EQ(reader.requests()[1].payload, Bytes{7});
}

struct ChangeCase {
  const char* name;
  std::int16_t (*call)(std::int32_t, std::uint8_t, std::uint32_t);
  std::uint8_t command;
  // True only for the increment: on type 16 tq_decrement takes the record path, and its frames
  // would not match the ones expected here.
  bool sixteen_bit_card;
};

class ClassicChangeTest : public ValueBlocksTest,
                          public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ClassicChangeTest, ChangesThenTransfersIntoTheSameBlock) {
  if (GetParam().sixteen_bit_card) use_sixteen_bit_card();
  reader.answer(0).answer(0);
  EXPECT_EQ(GetParam().call(dev, 6, 0x80000102), TQ_OK);
  EXPECT_EQ(commands(), (Bytes{GetParam().command, cmd::kTransfer}));
  // All 32 bits of the amount are sent here, so 0x80000102 follows the block number as 02 01 00
  // 80.
  EXPECT_EQ(reader.requests()[0].payload, (Bytes{6, 0x02, 0x01, 0x00, 0x80}));
  EXPECT_EQ(reader.requests()[1].payload, Bytes{6});
}

TEST_P(ClassicChangeTest, NoTransferAfterARefusedChange) {
  if (GetParam().sixteen_bit_card) use_sixteen_bit_card();
  reader.answer(0x0C);
  EXPECT_EQ(GetParam().call(dev, 6, 1), 0x0C);
  EXPECT_EQ(commands(), Bytes{GetParam().command});
}

// A successful change is not yet a success, because the block keeps its old value until the
// transfer; the second status is therefore the result.
TEST_P(ClassicChangeTest, ARefusedTransferIsReturned) {
  if (GetParam().sixteen_bit_card) use_sixteen_bit_card();
  reader.answer(0).answer(0x0D);
  EXPECT_EQ(GetParam().call(dev, 6, 1), 0x0D);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ClassicChangeTest,
    ::testing::Values(ChangeCase{"Increment", tq_increment, cmd::kIncrement, false},
                      // The increment does not look at the card type.
                      ChangeCase{"IncrementOnType16", tq_increment, cmd::kIncrement, true},
                      ChangeCase{"Decrement", tq_decrement, cmd::kDecrement, false}),
    CaseName{});

}  // namespace
}  // namespace tq::testing
