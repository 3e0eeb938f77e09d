// The Mifare Classic access conditions as the simulated card enforces them,
// row by row as the card's datasheet tables give them.
#include <gtest/gtest.h>

#include "cards/status_bytes.h"
#include "sim/card_fixture.h"

namespace tq::sim::testing {
namespace {

// decrement also stands for restore and transfer, which fall under the same condition.
struct Rights {
  bool read, write, increment, decrement;
};

// code holds C1, C2 and C3 in bits 2, 1 and 0, as access_bytes() takes it: 0b100 is C1 alone.
struct DataRow {
  std::uint8_t code;
  Rights key_a, key_b;
};

// Data blocks, with a trailer (code 011) under which key B is usable.
constexpr DataRow kDataRows[] = {
    {0b000, {true, true, true, true}, {true, true, true, true}},
    {0b001, {true, false, false, true}, {true, false, false, true}},
    {0b010, {true, false, false, false}, {true, false, false, false}},
    {0b011, {false, false, false, false}, {true, true, false, false}},
    {0b100, {true, false, false, false}, {true, true, false, false}},
    {0b101, {false, false, false, false}, {true, false, false, false}},
    {0b110, {true, false, false, true}, {true, true, true, true}},
    {0b111, {false, false, false, false}, {false, false, false, false}},
};

std::uint8_t expect(bool allowed) {
  return allowed ? status::kOk : status::kAccessDenied;
}

class DataBlockAccess : public ::testing::TestWithParam<DataRow> {};

TEST_P(DataBlockAccess, EachKeyGetsExactlyItsRights) {
  const DataRow row = GetParam();
  for (const KeyType key : {KeyType::a, KeyType::b}) {
    SCOPED_TRACE(key == KeyType::a ? "key A" : "key B");
    const Rights rights = key == KeyType::a ? row.key_a : row.key_b;
    const Key& secret = key == KeyType::a ? kKeyA : kKeyB;
    // Built anew for each key, because the operations below change the card. The row's code
    // governs block 4, while block 5 keeps 000 and the trailer is block 7.
    MifareCard card = selected_card({row.code, 0, 0, 0b011});
    ASSERT_EQ(card.authenticate(key, 1, secret), status::kOk);
    Block out{};
    EXPECT_EQ(card.read(4, out), expect(rights.read));
    // The new content is a value block too, so the value operations below find a valid value
    // whether this write was allowed or not.
    EXPECT_EQ(card.write(4, make_value_block(7, 4)), expect(rights.write));
    EXPECT_EQ(card.increment(4, 1), expect(rights.increment));
    EXPECT_EQ(card.decrement(4, 1), expect(rights.decrement));
    EXPECT_EQ(card.restore(4), expect(rights.decrement));
    // Transfer follows the decrement right of the block written.
    ASSERT_EQ(card.restore(5), status::kOk);
    // The value was loaded from block 5, which is open to both keys, so the outcome here depends
    // on block 4 alone.
    EXPECT_EQ(card.transfer(4), expect(rights.decrement));
  }
}

INSTANTIATE_TEST_SUITE_P(Codes, DataBlockAccess, ::testing::ValuesIn(kDataRows),
                         [](const auto& info) { return "code" + std::to_string(info.param.code); });

struct TrailerRights {
  bool write_key_a, read_access, write_access, read_key_b, write_key_b;
};

struct TrailerRow {
  std::uint8_t code;
  TrailerRights key_a;
  std::optional<TrailerRights> key_b;  // nothing: key B is readable, hence unusable
};

// key_b is empty in just the rows where key A may read key B, codes 000 to 010.
constexpr TrailerRow kTrailerRows[] = {
    {0b000, {true, true, false, true, true}, std::nullopt},
    {0b001, {true, true, true, true, true}, std::nullopt},
    {0b010, {false, true, false, true, false}, std::nullopt},
    {0b011, {false, true, false, false, false}, TrailerRights{true, true, true, false, true}},
    {0b100, {false, true, false, false, false}, TrailerRights{true, true, false, false, true}},
    {0b101, {false, true, false, false, false}, TrailerRights{false, true, true, false, false}},
    {0b110, {false, true, false, false, false}, TrailerRights{false, true, false, false, false}},
    {0b111, {false, true, false, false, false}, TrailerRights{false, true, false, false, false}},
};

class TrailerAccess : public ::testing::TestWithParam<TrailerRow> {};

TEST_P(TrailerAccess, ReadShowsOnlyReadablePartsAndWriteChangesOnlyWritableOnes) {
  const TrailerRow row = GetParam();
  for (const KeyType key : {KeyType::a, KeyType::b}) {
    SCOPED_TRACE(key == KeyType::a ? "key A" : "key B");
    MifareCard card = selected_card({0, 0, 0, row.code});
    const Block stored = trailer_block({0, 0, 0, row.code});
    // Key B authenticates in every row, even where it is unusable; it is the read and write after
    // it that are refused.
    ASSERT_EQ(card.authenticate(key, 1, key == KeyType::a ? kKeyA : kKeyB), status::kOk);
    const auto rights = key == KeyType::a ? std::optional(row.key_a) : row.key_b;
    Block out{};
    // Same access bits, another user byte and other keys.
    Block update = trailer_block({0, 0, 0, row.code}, 0x42);
    // Bytes 0 to 5 are key A, 6 to 8 the access bits, 9 the user byte and 10 to 15 key B. Each
    // changed part gets a new value, so one byte from it tells whether the write reached it.
    std::fill(update.begin(), update.begin() + 6, 0x11);
    std::fill(update.begin() + 10, update.end(), 0x22);
    if (!rights) {
      EXPECT_EQ(card.read(7, out), status::kAccessDenied);
      EXPECT_EQ(card.write(7, update), status::kAccessDenied);
      continue;
    }
    ASSERT_EQ(card.read(7, out), status::kOk);
    for (std::size_t i = 0; i < 16; ++i) {
      // Hidden parts read as zero, not as an error, and key A is always hidden. With code 011, key
      // A sees bytes 6 to 9 only.
      const bool shown =
          (i >= 6 && i < 10 && rights->read_access) || (i >= 10 && rights->read_key_b);
      EXPECT_EQ(out[i], shown ? stored[i] : 0) << "byte " << i;
    }
    // One writable part is enough for kOk; the others silently keep their content. Code 100 with
    // key B turns bytes 0 and 10 into 0x11 and 0x22 but leaves byte 9 at 0x69.
    const bool any = rights->write_key_a || rights->write_access || rights->write_key_b;
    EXPECT_EQ(card.write(7, update), expect(any));
    const auto now = card.block(7);
    EXPECT_EQ(now[0], rights->write_key_a ? 0x11 : kKeyA[0]);
    EXPECT_EQ(now[9], rights->write_access ? 0x42 : 0x69);
    EXPECT_EQ(now[10], rights->write_key_b ? 0x22 : kKeyB[0]);
  }
}

INSTANTIATE_TEST_SUITE_P(Codes, TrailerAccess, ::testing::ValuesIn(kTrailerRows),
                         [](const auto& info) { return "code" + std::to_string(info.param.code); });

TEST(CardAccess, WrongKeyOrOtherSectorIsRefused) {
  MifareCard card = selected_card({0, 0, 0, 0b011});
  EXPECT_EQ(card.authenticate(KeyType::a, 1, kKeyB), status::kAuthFailed);
  Block out{};
  EXPECT_EQ(card.read(4, out), status::kAccessDenied);
  ASSERT_EQ(card.authenticate(KeyType::a, 1, kKeyA), status::kOk);
  EXPECT_EQ(card.read(8, out), status::kAccessDenied);  // sector 2 is not authenticated
  EXPECT_EQ(card.read(64, out), status::kBadParameter);
}

TEST(CardAccess, InconsistentAccessBytesLockTheSector) {
  // Code 001 lets key A write the access bytes, without which the test could not spoil them.
  MifareCard card = selected_card({0, 0, 0, 0b001});
  ASSERT_EQ(card.authenticate(KeyType::a, 1, kKeyA), status::kOk);
  Block broken = trailer_block({0, 0, 0, 0b001});
  // The low half of byte 6 must be the inverse of C1 in the high half of byte 7, and with FF in
  // both it is not. The lock takes effect at once, so even a write of the correct trailer is
  // refused.
  broken[6] = 0xFF;
  broken[7] = 0xFF;
  ASSERT_EQ(card.write(7, broken), status::kOk);
  Block out{};
  EXPECT_EQ(card.read(4, out), status::kAccessDenied);
  EXPECT_EQ(card.write(7, trailer_block({0, 0, 0, 0b001})), status::kAccessDenied);
}

TEST(CardAccess, ManufacturerBlockIsReadOnly) {
  CardSpec card_spec;
  MifareCard card(card_spec);
  card.set_state(CardState::active);
  ASSERT_EQ(card.authenticate(KeyType::a, 0, kFactoryKey), status::kOk);
  Block out{};
  ASSERT_EQ(card.read(0, out), status::kOk);
  EXPECT_EQ(out[0], 0x11);
  EXPECT_EQ(out[4], 0x11 ^ 0x22 ^ 0x33 ^ 0x44);
  EXPECT_EQ(card.write(0, Block{}), status::kAccessDenied);
  // Same sector, key and data as the refused write, so the refusal belongs to block 0 itself.
  EXPECT_EQ(card.write(1, Block{}), status::kOk);
}

TEST(CardAccess, LargeSectorGivesEachCodeToFiveBlocks) {
  CardSpec card_spec;
  card_spec.type = CardType::classic_4k;
  MifareCard card(card_spec);
  ASSERT_EQ(card.sector_count(), 40u);
  ASSERT_EQ(card.trailer_block(32), 143u);
  // Sector 32 starts at block 128, after 32 sectors of 4, and has 16 blocks. The first three codes
  // cover 128 to 132, 133 to 137 and 138 to 142. Only the middle one, 010, bars writing, so the
  // blocks on both sides of its edges are tried.
  store(card, 143, trailer_block({0b000, 0b010, 0b000, 0b001}));
  card.set_state(CardState::active);
  ASSERT_EQ(card.authenticate(KeyType::a, 32, kKeyA), status::kOk);
  EXPECT_EQ(card.write(132, Block{}), status::kOk);
  EXPECT_EQ(card.write(133, Block{}), status::kAccessDenied);
  EXPECT_EQ(card.write(137, Block{}), status::kAccessDenied);
  EXPECT_EQ(card.write(138, Block{}), status::kOk);
}

}  // namespace
}  // namespace tq::sim::testing
