// The contactless card families through the real library and POSIX port,
// against the simulated reader: activation, keys and blocks, value blocks,
// a new sector trailer, the combined operations and the 16-bit value card.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "card/card_state.h"
#include "e2e/sim_fixture.h"
#include "simulator.h"
#include "support/link_state_access.h"
#include "tqreader.h"

namespace tq::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using sim::Reader;

// The serial number is formed low byte first, so the card's first byte, 0x11, is the lowest.
constexpr std::uint32_t kSerial = 0x44332211;  // serial bytes 11 22 33 44
constexpr std::array<std::uint8_t, 6> kFactoryKey{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr std::uint8_t kKeyA = 0;  // key modes 0 to 3 stand for key A

// The inherited constructors let a derived fixture start the simulator with other options.
class CardEndToEndTest : public SimReaderTest {
 protected:
  using SimReaderTest::SimReaderTest;

  void SetUp() override {
    // The library's link state outlives a single test, so it is cleared before the simulated
    // reader starts; otherwise the card type of an earlier test could still be remembered.
    reset_link_state();
    SimReaderTest::SetUp();
  }

  // Activates the card and authenticates a sector with key A from slot
  // (kKeyA, sector).
  void open_sector(std::uint8_t sector) {
    // The card must be activated before a sector can be authenticated. A failed ASSERT here leaves
    // only this helper, not the test that called it. No key is loaded, so the reader's slot must
    // already hold one the card accepts.
    std::uint32_t serial = 0;
    ASSERT_EQ(tq_card(dev, 0x00, &serial), TQ_OK);
    ASSERT_EQ(tq_authentication(dev, kKeyA, sector), TQ_OK);
  }

  // Looks at the simulated card directly, past the library, so that equal mistakes in writing and
  // reading cannot cancel out. The bytes are copied inside the callback, and no reference into the
  // simulator is kept.
  Bytes card_block(std::size_t block) {
    return reader([&](Reader& r) {
      const auto bytes = r.card().block(block);
      return Bytes(bytes.begin(), bytes.end());
    });
  }
};

TEST_F(CardEndToEndTest, ActivateLoadKeyAuthenticateWriteAndReadBack) {
  std::uint32_t serial = 0;
  ASSERT_EQ(tq_card(dev, 0x00, &serial), TQ_OK);
  EXPECT_EQ(serial, kSerial);
  EXPECT_EQ(link_state().last_card_type, 0x0004);

  // Blocks 5 and 6, used below, lie in sector 1 with its blocks 4 to 7, so one authentication
  // serves both.
  ASSERT_EQ(tq_load_key(dev, kKeyA, 1, kFactoryKey.data()), TQ_OK);
  ASSERT_EQ(tq_authentication(dev, kKeyA, 1), TQ_OK);

  const std::array<std::uint8_t, 16> data{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                          0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  ASSERT_EQ(tq_write(dev, 5, data.data()), TQ_OK);
  std::array<std::uint8_t, 16> read{};
  ASSERT_EQ(tq_read(dev, 5, read.data()), TQ_OK);
  EXPECT_EQ(read, data);
  EXPECT_EQ(card_block(5), Bytes(data.begin(), data.end()));

  // Digits of either case are accepted, but reading gives capitals.
  ASSERT_EQ(tq_write_hex(dev, 6, "0123456789abcdef0123456789ABCDEF"), TQ_OK);
  std::array<char, 33> text{};
  ASSERT_EQ(tq_read_hex(dev, 6, text.data()), TQ_OK);
  EXPECT_STREQ(text.data(), "0123456789ABCDEF0123456789ABCDEF");

  // Eight digits and a NUL. The text shows the serial number as a number, highest byte first, the
  // reverse of the byte order on the card.
  std::array<char, 9> serial_text{};
  ASSERT_EQ(tq_card_hex(dev, 0x00, serial_text.data()), TQ_OK);
  EXPECT_STREQ(serial_text.data(), "44332211");
}

TEST_F(CardEndToEndTest, KeyOfAnotherCardIsRefusedByTheCard) {
  const std::array<std::uint8_t, 6> wrong{1, 2, 3, 4, 5, 6};
  // Loading succeeds because it only stores the key in the reader; the mismatch shows when the
  // card is authenticated.
  ASSERT_EQ(tq_load_key_hex(dev, kKeyA, 2, "010203040506"), TQ_OK);
  EXPECT_EQ(reader([](Reader& r) { return r.key(kKeyA, 2); }), wrong);
  std::uint32_t serial = 0;
  ASSERT_EQ(tq_card(dev, 0x00, &serial), TQ_OK);
  EXPECT_GT(tq_authentication(dev, kKeyA, 2), 0);
}

// A value block holds the number, its complement and the number again, low byte first, then the
// block number and its complement twice. 300 is 2C 01 00 00, its complement D3 FE FF FF, and block
// 5 gives 05 FA.
TEST_F(CardEndToEndTest, ValueBlockFormattedIncrementedDecrementedAndRead) {
  open_sector(1);
  ASSERT_EQ(tq_initval(dev, 5, 300), TQ_OK);
  EXPECT_EQ(card_block(5), (Bytes{0x2C, 0x01, 0x00, 0x00, 0xD3, 0xFE, 0xFF, 0xFF, 0x2C, 0x01, 0x00,
                                  0x00, 0x05, 0xFA, 0x05, 0xFA}));

  ASSERT_EQ(tq_increment(dev, 5, 50), TQ_OK);
  ASSERT_EQ(tq_decrement(dev, 5, 20), TQ_OK);
  std::uint32_t value = 0;
  ASSERT_EQ(tq_readval(dev, 5, &value), TQ_OK);
  // 300 + 50 - 20 = 330.
  EXPECT_EQ(value, 330u);

  // Restore and transfer copy the value into another block of the sector.
  ASSERT_EQ(tq_restore(dev, 5), TQ_OK);
  ASSERT_EQ(tq_transfer(dev, 6), TQ_OK);
  ASSERT_EQ(tq_readval(dev, 6, &value), TQ_OK);
  EXPECT_EQ(value, 330u);
}

TEST_F(CardEndToEndTest, NewTrailerTakesTheNewKeyAndRefusesTheOld) {
  const std::array<std::uint8_t, 6> key_a{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
  const std::array<std::uint8_t, 6> key_b{0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};
  open_sector(2);
  ASSERT_EQ(tq_changeb3(dev, 2, key_a.data(), 0, 0, 0, 1, 0x69, key_b.data()), TQ_OK);
  // Block 11 is the last of sector 2 (blocks 8 to 11) and holds key A, three access bytes, the
  // extra byte 0x69 and key B. The access settings 0, 0, 0, 1 become FF 07 80.
  EXPECT_EQ(card_block(11), (Bytes{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xFF, 0x07, 0x80, 0x69, 0xB0,
                                   0xB1, 0xB2, 0xB3, 0xB4, 0xB5}));

  // The reader still holds the factory key for sector 2: the card refuses it.
  std::uint32_t serial = 0;
  ASSERT_EQ(tq_card(dev, 0x00, &serial), TQ_OK);
  EXPECT_GT(tq_authentication(dev, kKeyA, 2), 0);

  ASSERT_EQ(tq_load_key(dev, kKeyA, 2, key_a.data()), TQ_OK);
  // The card is activated again because a refused authentication ends its active state.
  ASSERT_EQ(tq_card(dev, 0x00, &serial), TQ_OK);
  ASSERT_EQ(tq_authentication(dev, kKeyA, 2), TQ_OK);
  std::array<std::uint8_t, 16> block{};
  EXPECT_EQ(tq_read(dev, 8, block.data()), TQ_OK);
}

// These calls take the card's serial number, and the sector is authenticated once before them. The
// steps depend on each other: the value goes from 100 to 125 and then to 0.
TEST_F(CardEndToEndTest, CombinedOperationsByCardSerialNumber) {
  std::uint32_t serial = 0;
  ASSERT_EQ(tq_card(dev, 0x00, &serial), TQ_OK);
  ASSERT_EQ(tq_HL_authentication(dev, 0x00, serial, kKeyA, 1), TQ_OK);

  std::uint32_t answered = serial;
  ASSERT_EQ(tq_HL_initval(dev, 0x00, 1, 100, &answered), TQ_OK);
  EXPECT_EQ(answered, kSerial);

  std::uint32_t value_out = 0;
  std::uint32_t serial_out = 0;
  ASSERT_EQ(tq_HL_increment(dev, 0x00, 1, 25, serial, &value_out, &serial_out), TQ_OK);
  EXPECT_EQ(value_out, 125u);
  EXPECT_EQ(serial_out, kSerial);
  ASSERT_EQ(tq_HL_decrement(dev, 0x00, 1, 125, serial, &value_out, &serial_out), TQ_OK);
  EXPECT_EQ(value_out, 0u);
  // Zero can be reached but not passed: taking 1 more gives TQ_ERR_VALUE_LOW.
  EXPECT_EQ(tq_HL_decrement(dev, 0x00, 1, 1, serial, &value_out, &serial_out), TQ_ERR_VALUE_LOW);

  const std::string text = "00112233445566778899AABBCCDDEEFF";
  ASSERT_EQ(tq_HL_writehex(dev, 0x00, 6, &answered, text.c_str()), TQ_OK);
  // The byte form needs 20 bytes, as the four serial bytes follow the 16 of the block. The hex
  // form below returns only the 32 digits of the block and a NUL.
  std::array<std::uint8_t, 20> data{};
  ASSERT_EQ(tq_HL_read(dev, 0x00, 6, serial, data.data(), &serial_out), TQ_OK);
  EXPECT_EQ(data, (std::array<std::uint8_t, 20>{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66,
                                                0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD,
                                                0xEE, 0xFF, 0x11, 0x22, 0x33, 0x44}));
  std::array<char, 33> read_text{};
  ASSERT_EQ(tq_HL_readhex(dev, 0x00, 6, serial, read_text.data(), &serial_out), TQ_OK);
  EXPECT_EQ(std::string(read_text.data()), text);
}

// One card of the 16-bit type replaces the cards of the first station; the other options keep
// their defaults.
sim::Options sixteen_bit_card() {
  sim::Options options;
  sim::CardSpec card;
  card.type = sim::CardType::value16;
  options.stations[0].cards = {card};
  return options;
}

class SixteenBitCardTest : public CardEndToEndTest {
 protected:
  SixteenBitCardTest() : CardEndToEndTest(sixteen_bit_card()) {}
};

TEST_F(SixteenBitCardTest, RequestSelectsTheSixteenBitFormat) {
  open_sector(1);  // block 4 lies in sector 1
  // Activation inside open_sector records the card type, 16 here and 4 for the other card, and the
  // value calls after it use the matching format.
  EXPECT_EQ(link_state().last_card_type, 16);

  ASSERT_EQ(tq_initval(dev, 9, 300), TQ_OK);  // the block argument is not used
  // The 16-bit format is the value and its complement, two bytes each, low byte first: 300 gives
  // 2C 01 D3 FE. The rest of the block is FF.
  EXPECT_EQ(card_block(4), (Bytes{0x2C, 0x01, 0xD3, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                  0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  ASSERT_EQ(tq_decrement(dev, 9, 100), TQ_OK);
  std::uint32_t value = 0xFFFFFFFF;
  ASSERT_EQ(tq_readval(dev, 9, &value), TQ_OK);
  // Only the low 16 bits carry the value, 300 - 100 = 200. The upper half reads 0xFFFF, so the
  // result must not be used as a plain 32-bit number.
  EXPECT_EQ(value, 0xFFFF0000u | 200u);

  // The _ml calls work on the same value without a block argument: 200 - 50 = 150.
  ASSERT_EQ(tq_decrement_ml(dev, 50), TQ_OK);
  std::uint16_t value16 = 0;
  ASSERT_EQ(tq_readval_ml(dev, &value16), TQ_OK);
  EXPECT_EQ(value16, 150);
}

}  // namespace
}  // namespace tq::testing
