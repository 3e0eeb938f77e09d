// The reader model answering requests in-process: activation, keys, value
// operations through the transfer buffer, the 16-bit value records, the
// combined operations and the clock.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "card/sector_guard.h"
#include "link/commands.h"
#include "reader/reader.h"
#include "sim/card_fixture.h"

namespace tq::sim::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each test has its own Reader, which starts with the card 11 22 33 44 in the field. Requests go
// straight to handle(), so no frames, sequence bytes or timing are involved, and state such as the
// selected card, the loaded keys and the transfer buffer carries over from one run() to the next
// within a test.
class ReaderCommands : public ::testing::Test {
 protected:
  Answer run(std::uint8_t command, std::initializer_list<std::uint8_t> payload) {
    const Bytes bytes(payload);
    return reader.handle(command, bytes);
  }
  Answer run(std::uint8_t command, const Bytes& payload) { return reader.handle(command, payload); }

  // Request, anticollision and select of the card with serial 11 22 33 44.
  void select_card() {
    // The serial is known beforehand, so select follows the request directly, without an
    // anticollision command.
    ASSERT_EQ(run(cmd::kRequest, {0x00}).status, status::kOk);
    ASSERT_EQ(run(cmd::kSelect, {0x11, 0x22, 0x33, 0x44}).status, status::kOk);
  }

  // Mode in byte 0, sector in byte 1, the guard from byte 2 and the key in bytes 10 to 15; the
  // rest stays zero. For a sector that has no guard the guard bytes stay zero as well, which is
  // what the reader expects there.
  static Bytes load_key_payload(std::uint8_t mode, std::uint8_t sector, const Key& key) {
    Bytes payload(18, 0);
    payload[0] = mode;
    payload[1] = sector;
    if (const auto guard = sector_guard(sector))
      std::copy(guard->begin(), guard->end(), payload.begin() + 2);
    std::copy(key.begin(), key.end(), payload.begin() + 10);
    return payload;
  }

  Reader reader;
};

TEST_F(ReaderCommands, ActivationFindsTheCardAndHaltKeepsItAwayFromRequests) {
  const Answer request = run(cmd::kRequest, {0x00});
  ASSERT_EQ(request.status, status::kOk);
  EXPECT_EQ(request.data, (Bytes{0x04, 0x00}));
  const Answer anticoll = run(cmd::kAnticoll, {0, 0, 0, 0, 0});
  EXPECT_EQ(anticoll.data, (Bytes{0x11, 0x22, 0x33, 0x44}));
  EXPECT_EQ(run(cmd::kSelect, {0x11, 0x22, 0x33, 0x44}).data, (Bytes{0x08}));
  EXPECT_EQ(run(cmd::kAnticoll2, {0, 0, 0, 0, 0}).status, status::kNoCard);  // single size serial
  EXPECT_EQ(run(cmd::kHalt, {}).status, status::kOk);
  // Mode 0 passes over a halted card and mode 1 wakes it. Once the field is cleared even mode 1
  // finds nothing, which tells a halted card from an absent one.
  EXPECT_EQ(run(cmd::kRequest, {0x00}).status, status::kNoCard);
  EXPECT_EQ(run(cmd::kRequest, {0x01}).status, status::kOk);  // wake-up
  reader.clear_field();
  EXPECT_EQ(run(cmd::kRequest, {0x01}).status, status::kNoCard);
}

TEST_F(ReaderCommands, DoubleSizeSerialTakesBothCascadeLevels) {
  reader.clear_field();
  CardSpec card_spec;
  card_spec.uid = {0x04, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6};
  reader.place_card(card_spec);
  ASSERT_EQ(run(cmd::kRequest, {0x00}).status, status::kOk);
  // A seven-byte serial comes in two parts: the cascade tag 0x88 with the first three bytes, then
  // the other four. The card becomes active only after the second select.
  EXPECT_EQ(run(cmd::kAnticoll, {0, 0, 0, 0, 0}).data, (Bytes{0x88, 0x04, 0xA1, 0xA2}));
  EXPECT_EQ(run(cmd::kSelect, {0x88, 0x04, 0xA1, 0xA2}).data, (Bytes{0x04}));  // not complete
  EXPECT_EQ(run(cmd::kAnticoll2, {0, 0, 0, 0, 0}).data, (Bytes{0xA3, 0xA4, 0xA5, 0xA6}));
  EXPECT_EQ(run(cmd::kSelect2, {0xA3, 0xA4, 0xA5, 0xA6}).data, (Bytes{0x08}));
  EXPECT_EQ(reader.card().state(), CardState::active);
}

TEST_F(ReaderCommands, AnticollisionPicksTheCardMatchingTheKnownBits) {
  CardSpec second;
  second.uid = {0x12, 0x00, 0x00, 0x00};
  // The new card joins the one already in the field, so both compete in the anticollision.
  reader.place_card(second);
  ASSERT_EQ(run(cmd::kRequest, {0x00}).status, status::kOk);
  // Bit 0 of the first byte tells 0x11 from 0x12 apart.
  EXPECT_EQ(run(cmd::kAnticoll, {2, 0x02, 0, 0, 0}).data, (Bytes{0x12, 0x00, 0x00, 0x00}));
  // The first payload byte is the number of known bits, counted from the lowest bit of the
  // serial's first byte. With two bits, 01 matches 0x11 and 10 matches 0x12; all eight bits of
  // 0x13 match neither.
  EXPECT_EQ(run(cmd::kAnticoll, {2, 0x01, 0, 0, 0}).data, (Bytes{0x11, 0x22, 0x33, 0x44}));
  EXPECT_EQ(run(cmd::kAnticoll, {8, 0x13, 0, 0, 0}).status, status::kNoCard);
}

TEST_F(ReaderCommands, LoadKeyNeedsTheSectorGuard) {
  const Key key{1, 2, 3, 4, 5, 6};
  Bytes payload = load_key_payload(4, 3, key);
  EXPECT_EQ(run(cmd::kLoadKey, payload).status, status::kOk);
  EXPECT_EQ(reader.key(4, 3), key);
  // One flipped bit in the guard is enough for a refusal, though the key is unchanged.
  payload[2] ^= 0x01;
  EXPECT_EQ(run(cmd::kLoadKey, payload).status, status::kKeyRefused);
  Bytes high = load_key_payload(0, 20, key);
  EXPECT_EQ(run(cmd::kLoadKey, high).status, status::kOk);  // six zero bytes past sector 15
  high[2] = 0x3A;
  EXPECT_EQ(run(cmd::kLoadKey, high).status, status::kKeyRefused);
  // Modes run from 0 to 7, so 8 is refused as a parameter even with a correct guard.
  EXPECT_EQ(run(cmd::kLoadKey, load_key_payload(8, 3, key)).status, status::kBadParameter);
}

TEST_F(ReaderCommands, AuthenticationUsesKeyAForModes0To3AndKeyBFor4To7) {
  // Block 7 is the trailer of sector 1. Its access condition keeps key B unreadable; a key B that
  // can be read could not be used to authenticate.
  store(reader.card(), 7, trailer_block({0, 0, 0, 0b011}));
  select_card();
  // Mode and sector together choose the key slot. Modes 2 and 6 are separate slots, so both keys
  // of sector 1 can be loaded side by side.
  ASSERT_EQ(run(cmd::kLoadKey, load_key_payload(2, 1, kKeyA)).status, status::kOk);
  ASSERT_EQ(run(cmd::kLoadKey, load_key_payload(6, 1, kKeyB)).status, status::kOk);
  EXPECT_EQ(run(cmd::kAuthentication, {2, 1}).status, status::kOk);
  EXPECT_EQ(reader.card().authenticated_key(), KeyType::a);
  EXPECT_EQ(run(cmd::kAuthentication, {6, 1}).status, status::kOk);
  EXPECT_EQ(reader.card().authenticated_key(), KeyType::b);
  EXPECT_EQ(run(cmd::kAuthentication, {1, 1}).status, status::kAuthFailed);  // slot holds FF..FF
}

class ValueOperations : public ReaderCommands {
 protected:
  // Blocks 4 and 5 get their values directly in the model, and block 6 of the same sector stays
  // all zero. Authentication in mode 0 needs no key loading, as the slot's initial key fits the
  // card's.
  void SetUp() override {
    store(reader.card(), 4, make_value_block(100, 4));
    store(reader.card(), 5, make_value_block(7, 5));
    select_card();
    ASSERT_EQ(run(cmd::kAuthentication, {0, 1}).status, status::kOk);
  }
  // Empty when the block is not a valid value block, so tests use -> only where a valid one must
  // be.
  std::optional<ValueBlock> value_of(std::size_t block) {
    return parse_value_block(reader.card().block(block));
  }
};

TEST_F(ValueOperations, ChangeGoesThroughTheTransferBuffer) {
  // The amount is four bytes, low byte first: 0x2C 0x01 is 300, and 100 + 300 gives the 400 seen
  // after the transfer.
  ASSERT_EQ(run(cmd::kIncrement, {4, 0x2C, 0x01, 0, 0}).status, status::kOk);
  EXPECT_EQ(value_of(4)->value, 100u);  // not yet transferred
  ASSERT_EQ(run(cmd::kTransfer, {4}).status, status::kOk);
  EXPECT_EQ(value_of(4)->value, 400u);
  ASSERT_EQ(run(cmd::kDecrement, {4, 50, 0, 0, 0}).status, status::kOk);
  ASSERT_EQ(run(cmd::kTransfer, {4}).status, status::kOk);
  EXPECT_EQ(value_of(4)->value, 350u);
  // Restore copies a value to another block, keeping the source's address byte.
  ASSERT_EQ(run(cmd::kRestore, {5}).status, status::kOk);
  // The target need not be a value block beforehand: block 6 was all zero, and the transfer writes
  // the complete format.
  ASSERT_EQ(run(cmd::kTransfer, {6}).status, status::kOk);
  EXPECT_EQ(value_of(6)->value, 7u);
  EXPECT_EQ(value_of(6)->address, 5);
}

TEST_F(ValueOperations, RefusedWithoutAValueBlockOrABufferedValue) {
  // No increment, decrement or restore has run yet, so there is nothing to transfer.
  EXPECT_EQ(run(cmd::kTransfer, {4}).status, status::kValueError);
  reader.card().block(4)[13] ^= 0xFF;  // address complement broken
  EXPECT_EQ(run(cmd::kIncrement, {4, 1, 0, 0, 0}).status, status::kValueError);
  EXPECT_EQ(run(cmd::kRestore, {6}).status, status::kValueError);                  // all zero
  EXPECT_EQ(run(cmd::kIncrement, {8, 1, 0, 0, 0}).status, status::kAccessDenied);  // sector 2
  // The buffer is still empty, yet the status is kAccessDenied and not kValueError: the check on
  // the block comes before the one on the buffer.
  EXPECT_EQ(run(cmd::kTransfer, {7}).status, status::kAccessDenied);  // never into a trailer
}

TEST_F(ReaderCommands, SixteenBitRecordsDecrementInPlace) {
  // The default card has to leave first, so that the request and the select meet only the 16-bit
  // card, which has the same serial.
  reader.clear_field();
  CardSpec card_spec;
  card_spec.type = CardType::value16;
  MifareCard& card = reader.place_card(card_spec);
  Block records{};
  records.fill(0xFF);
  // Records take four bytes each. Numbers 4 and 5 in the commands below address the first and
  // second record, both inside block 4.
  store_value_record(300, std::span<std::uint8_t, 4>(records.data(), 4));
  store_value_record(20, std::span<std::uint8_t, 4>(records.data() + 4, 4));
  store(card, 4, records);
  EXPECT_EQ(run(cmd::kRequest, {0x00}).data, (Bytes{0x10, 0x00}));
  select_card();
  ASSERT_EQ(run(cmd::kAuthentication, {0, 1}).status, status::kOk);
  // 0x012C is 300, so the record reaches exactly zero. The change is on the card at once, with no
  // transfer.
  EXPECT_EQ(run(cmd::kDecrement, {4, 0x2C, 0x01, 0, 0}).status, status::kOk);
  EXPECT_EQ(parse_value_record(card.block(4).subspan<0, 4>()), 0);
  // A refused decrement leaves the record at 20, which is why taking off 20 succeeds next.
  EXPECT_EQ(run(cmd::kDecrement, {5, 21, 0, 0, 0}).status, status::kValueError);  // below zero
  EXPECT_EQ(run(cmd::kDecrement, {5, 20, 0, 0, 0}).status, status::kOk);
  EXPECT_EQ(parse_value_record(card.block(4).subspan<4, 4>()), 0);
  card.block(4)[2] = 0;  // first record no longer valid
  // Even an amount of 0 is refused, because the record is checked before anything is subtracted.
  EXPECT_EQ(run(cmd::kDecrement, {4, 0, 0, 0, 0}).status, status::kValueError);
}

TEST_F(ReaderCommands, CombinedOperationsActivateByAndAnswerWithTheSerial) {
  const Bytes serial{0x11, 0x22, 0x33, 0x44};
  // Request mode, address, a four-byte amount with the low byte first, then the serial. Address 3
  // leads to block 13, which is 3 * 4 + 1. No request, select or key loading comes before it.
  Bytes init{0x00, 3, 0x64, 0, 0, 0};
  init.insert(init.end(), serial.begin(), serial.end());
  const Answer initval = run(cmd::kHlInitValue, init);
  ASSERT_EQ(initval.status, status::kOk);
  EXPECT_EQ(initval.data, serial);
  EXPECT_EQ(parse_value_block(reader.card().block(13))->address, 13);

  Bytes change{0x00, 3, 0x0A, 0, 0, 0};
  change.insert(change.end(), serial.begin(), serial.end());
  const Answer increment = run(cmd::kHlIncrement, change);
  // The new value leads the answer, low byte first, and the serial follows: 100 + 10 = 110, and
  // the decrement below brings it back to 100.
  EXPECT_EQ(increment.data, (Bytes{110, 0, 0, 0, 0x11, 0x22, 0x33, 0x44}));
  change[0] = 0x01;
  const Answer decrement = run(cmd::kHlDecrement, change);
  EXPECT_EQ(decrement.data, (Bytes{100, 0, 0, 0, 0x11, 0x22, 0x33, 0x44}));

  // Unlike the value commands, the read takes the block number itself, 13, and answers with 16
  // data bytes and the 4 of the serial.
  Bytes read{0x00, 13};
  read.insert(read.end(), serial.begin(), serial.end());
  const Answer block = run(cmd::kHlRead, read);
  ASSERT_EQ(block.data.size(), 20u);
  EXPECT_EQ(Bytes(block.data.begin() + 16, block.data.end()), serial);

  EXPECT_EQ(run(cmd::kHlRead, {0x00, 13, 9, 9, 9, 9}).status, status::kNoCard);
}

TEST_F(ReaderCommands, HaltedCardAnswersCombinedOperationsOnlyOnWakeUp) {
  select_card();
  ASSERT_EQ(run(cmd::kHalt, {}).status, status::kOk);
  EXPECT_EQ(run(cmd::kHlRead, {0x00, 1, 0x11, 0x22, 0x33, 0x44}).status, status::kNoCard);
  EXPECT_EQ(run(cmd::kHlRead, {0x01, 1, 0x11, 0x22, 0x33, 0x44}).status, status::kOk);
}

TEST(ReaderClock, BytesAndSecondsAgreeAcrossDateBoundaries) {
  // Year, month, day, hour, minute and second in BCD, then the weekday. The weekday 0 that is set
  // does not count; clock_bytes works it out from the date, for example 4 for Thursday, 29
  // February 2024. The cases cross a leap day, a year's end, the wrap from year 99 to 00 and a BCD
  // carry from 09 to 10.
  struct Case {
    ClockBytes set;
    ClockBytes second_later;
  };
  const Case cases[] = {
      {{0x24, 0x02, 0x28, 0x23, 0x59, 0x59, 0}, {0x24, 0x02, 0x29, 0x00, 0x00, 0x00, 0x04}},
      {{0x24, 0x12, 0x31, 0x23, 0x59, 0x59, 0}, {0x25, 0x01, 0x01, 0x00, 0x00, 0x00, 0x03}},
      {{0x99, 0x12, 0x31, 0x23, 0x59, 0x59, 0}, {0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x06}},
      {{0x23, 0x06, 0x15, 0x09, 0x30, 0x09, 0}, {0x23, 0x06, 0x15, 0x09, 0x30, 0x10, 0x04}},
  };
  for (const Case& c : cases) {
    const auto seconds = clock_seconds(c.set);
    ASSERT_TRUE(seconds.has_value());
    EXPECT_EQ(clock_bytes(*seconds + 1), c.second_later);
  }
  EXPECT_FALSE(clock_seconds({0x23, 0x02, 0x29, 0, 0, 0, 1}));  // 2023 is no leap year
  EXPECT_FALSE(clock_seconds({0x24, 0x13, 0x01, 0, 0, 0, 1}));
  EXPECT_FALSE(clock_seconds({0x24, 0x01, 0x01, 0x24, 0, 0, 1}));
  EXPECT_FALSE(clock_seconds({0x24, 0x01, 0x1A, 0, 0, 0, 1}));  // not BCD
}

TEST_F(ReaderCommands, DisplayRunsMustEndByPositionEight) {
  // Positions 6 to 8 are filled. The high bit of 0x82 adds a point after the digit 2, so the text
  // has nine characters for eight positions.
  EXPECT_EQ(run(cmd::kDisplay, {6, 3, 0x01, 0x82, 0x05}).status, status::kOk);
  EXPECT_EQ(reader.display_text(), "     12.5");
  // Three digits from position 7 would end at 9. Position 0 is refused even for an empty run,
  // while an empty run at 9 ends at 8 and passes.
  EXPECT_EQ(run(cmd::kDisplay, {7, 3, 1, 2, 3}).status, status::kBadParameter);
  EXPECT_EQ(run(cmd::kDisplay, {0, 0}).status, status::kBadParameter);
  EXPECT_EQ(run(cmd::kDisplay, {9, 0}).status, status::kOk);
}

TEST_F(ReaderCommands, EepromRefusesRequestsPastItsEnd) {
  EXPECT_EQ(run(cmd::kWriteEeprom, {0xFF, 0x1F, 1, 0xAB}).status, status::kOk);  // 8191
  EXPECT_EQ(run(cmd::kReadEeprom, {0xFF, 0x1F, 1}).data, (Bytes{0xAB}));
  // Cell 8191 is the last one, so a second byte would lie past the end.
  EXPECT_EQ(run(cmd::kReadEeprom, {0xFF, 0x1F, 2}).status, status::kBadParameter);
  // These 41 cells all exist; the refusal comes from the limit on the length of one read.
  EXPECT_EQ(run(cmd::kReadEeprom, {0, 0, 41}).status, status::kBadParameter);
  EXPECT_EQ(run(cmd::kWriteEeprom, {3, 0, 1, 9}).status, status::kOk);
  // Cell 3 holds the station's address, and a write to it takes effect at once.
  EXPECT_EQ(reader.address(), 9);
}

}  // namespace
}  // namespace tq::sim::testing
