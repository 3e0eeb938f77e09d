// The reader's peripherals and the bulk transfers through the real library and
// POSIX port, against the simulated reader: EEPROM runs across frames, the
// clock, the display, the switches, and the whole card image both ways and
// unrequested.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/hex_text.h"
#include "e2e/sim_fixture.h"
#include "simulator.h"
#include "tqreader.h"

namespace tq::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using sim::Reader;

// Checks that data written through the library lands in the right cells of the simulated reader or
// card, and that it reads back the same. Looking at the memory directly, with eeprom() or
// card_memory(), catches an offset error that writing and reading share and that a plain round
// trip would hide. The test data comes from pattern(), where byte i is i * 11 + seed modulo 256;
// as 11 is odd, values repeat only after 256 bytes, so a lost or swapped frame shows. hex_of()
// turns the same data into text for the hex calls.
Bytes pattern(std::size_t count, std::uint8_t seed) {
  Bytes bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i * 11 + seed);
  return bytes;
}

std::string hex_of(const Bytes& bytes) {
  // One place more than the digits need, dropped again by pop_back() so that the result compares
  // equal to plain text.
  std::string text(2 * bytes.size() + 1, '\0');
  bytes_to_hex(bytes, text);
  text.pop_back();
  return text;
}

class DeviceEndToEndTest : public SimReaderTest {
 protected:
  Bytes eeprom(std::size_t address, std::size_t count) {
    return reader([&](Reader& r) {
      const auto cells = r.eeprom().subspan(address, count);
      // Copied inside the callback, because the span refers to the reader's own memory, which is
      // guarded by the simulator's lock only while the callback runs.
      return Bytes(cells.begin(), cells.end());
    });
  }
  Bytes card_memory() {
    return reader([](Reader& r) {
      const auto memory = r.card().memory().first(1024);
      return Bytes(memory.begin(), memory.end());
    });
  }
};

TEST_F(DeviceEndToEndTest, EepromRunsAcrossSeveralFramesReadBack) {
  const Bytes written = pattern(133, 7);  // four frames: 40, 40, 40, 13
  ASSERT_EQ(swr_alleeprom(dev, 100, 133, written.data()), TQ_OK);

  Bytes read(133);
  ASSERT_EQ(srd_alleeprom(dev, 100, 133, read.data()), TQ_OK);

  EXPECT_EQ(read, written);
  EXPECT_EQ(eeprom(100, 133), written);
}

TEST_F(DeviceEndToEndTest, UserAreaStartsAtFourHundredBothAsBytesAndAsText) {
  const Bytes written = pattern(90, 3);
  // The count is in bytes, so 90 goes with 180 digits; offset 10 lands in cell 410.
  ASSERT_EQ(tq_swr_eepromhex(dev, 10, 90, hex_of(written).c_str()), TQ_OK);
  EXPECT_EQ(eeprom(410, 90), written);

  Bytes read(90);
  ASSERT_EQ(tq_srd_eeprom(dev, 10, 90, read.data()), TQ_OK);
  EXPECT_EQ(read, written);

  // 180 digits and a closing NUL; the filler makes a place left unwritten show in the comparison.
  std::vector<char> text(181, '#');
  ASSERT_EQ(tq_srd_eepromhex(dev, 10, 90, text.data()), TQ_OK);
  EXPECT_EQ(std::string(text.data()), hex_of(written));

  // The highest cell the library reaches, through the user area.
  const std::uint8_t last = 0x5C;
  ASSERT_EQ(tq_swr_eeprom(dev, 8190 - 400, 1, &last), TQ_OK);
  EXPECT_EQ(eeprom(8190, 1), Bytes{last});
}

TEST_F(DeviceEndToEndTest, SettingsLandInTheirCells) {
  ASSERT_EQ(tq_disp_mode(dev, 0x02), TQ_OK);
  ASSERT_EQ(tq_setbright(dev, 0x05), TQ_OK);
  ASSERT_EQ(tq_ctl_mode(dev, 0x81), TQ_OK);

  // The three settings occupy neighbouring cells, 392 to 394, so one read covers them all.
  EXPECT_EQ(eeprom(392, 3), (Bytes{0x02, 0x05, 0x81}));
}

TEST_F(DeviceEndToEndTest, ClockSetAsTextReadsBack) {
  // 2025-06-15 (a Sunday) 12:30:45.
  ASSERT_EQ(tq_settimehex(dev, "25061512304500"), TQ_OK);

  std::array<std::uint8_t, 7> clock{};
  ASSERT_EQ(tq_gettime(dev, clock.data()), TQ_OK);
  std::array<char, 15> text;
  text.fill('#');
  ASSERT_EQ(tq_gettimehex(dev, text.data()), TQ_OK);

  // Seconds may have moved on; the rest has not.
  EXPECT_EQ(Bytes(clock.begin(), clock.begin() + 5), (Bytes{0x25, 0x06, 0x15, 0x12, 0x30}));
  // The weekday was given as 00 in the text but reads back as 07 for Sunday, so it is derived from
  // the date.
  EXPECT_EQ(clock[6], 0x07);
  EXPECT_EQ(std::string(text.data(), 10), "2506151230");
  // The call writes 14 digits and no closing NUL, which is why the text above is taken with an
  // explicit length.
  EXPECT_EQ(text[14], '#');

  // Starting at second 00 leaves almost a minute before the compared fields would roll over.
  const std::array<std::uint8_t, 7> set{0x99, 0x12, 0x31, 0x23, 0x59, 0x00, 0x05};
  ASSERT_EQ(tq_settime(dev, set.data()), TQ_OK);
  ASSERT_EQ(tq_gettime(dev, clock.data()), TQ_OK);
  EXPECT_EQ(Bytes(clock.begin(), clock.begin() + 5), (Bytes{0x99, 0x12, 0x31, 0x23, 0x59}));
}

TEST_F(DeviceEndToEndTest, TextShowsRightAlignedOnTheDisplay) {
  // An array rather than a literal, because the call may change the text in place, as it does with
  // the letters below.
  char text[] = "12.5";
  ASSERT_EQ(tq_disp_str(dev, text), TQ_OK);
  // The point shares a place with the digit before it, so "12.5" fills three of eight places and
  // five stay blank.
  EXPECT_EQ(reader([](Reader& r) { return r.display_text(); }), "     12.5");

  char letters[] = "a.bc";
  ASSERT_EQ(tq_disp_str(dev, letters), TQ_OK);
  EXPECT_STREQ(letters, "A.BC");
  EXPECT_EQ(reader([](Reader& r) { return r.display_text(); }), "     A.BC");

  const std::array<std::uint8_t, 2> codes{0x0F, 0x8E};
  ASSERT_EQ(tq_high_disp(dev, 1, 2, codes.data()), TQ_OK);
  // 0F shows as F, and 8E as E with its point lit by the top bit; the other six places keep their
  // text.
  EXPECT_EQ(reader([](Reader& r) { return r.display_text(); }), "FE.   A.BC");
}

TEST_F(DeviceEndToEndTest, BuzzerLightAndSwitchesReachTheReader) {
  ASSERT_EQ(tq_beep(dev, 5), TQ_OK);
  ASSERT_EQ(tq_light(dev, 1), TQ_OK);
  ASSERT_EQ(tq_set_control_bit(dev, 3), TQ_OK);
  ASSERT_EQ(tq_setbptime(dev, 20), TQ_OK);

  std::array<std::uint8_t, 252> status{};
  ASSERT_EQ(tq_get_status(dev, status.data()), TQ_OK);
  // Switching on bit 3 gives 1 << 3 = 0x08.
  EXPECT_EQ(status[0], 0x08);
  EXPECT_EQ(status[1], 20);
  reader([](Reader& r) {
    EXPECT_EQ(r.buzzer().last_time_10ms, 5);
    EXPECT_TRUE(r.light());
  });
  EXPECT_EQ(tq_update(dev), TQ_OK);
}

TEST_F(DeviceEndToEndTest, WholeCardImageWrittenAndReadBack) {
  Bytes image(1024);
  ASSERT_EQ(tq_read_all(dev, image.data()), TQ_OK);
  EXPECT_EQ(image, card_memory());

  // Block 0 is the manufacturer's; everything after it is new.
  const Bytes fresh = pattern(1024, 0x40);
  // Keeps the 16 bytes of block 0 as just read, so the whole memory can be compared with the image
  // after the write.
  std::copy(fresh.begin() + 16, fresh.end(), image.begin() + 16);
  ASSERT_EQ(tq_write_allhex(dev, hex_of(image).c_str()), TQ_OK);
  EXPECT_EQ(card_memory(), image);

  std::vector<char> text(2049);
  ASSERT_EQ(tq_read_allhex(dev, text.data()), TQ_OK);
  EXPECT_EQ(std::string(text.data()), hex_of(image));

  // The link is in step again after the raw transfers.
  Bytes byte(1);
  EXPECT_EQ(srd_alleeprom(dev, 0, 1, byte.data()), TQ_OK);
}

TEST_F(DeviceEndToEndTest, AutomaticModeImageIsCollected) {
  ASSERT_EQ(tq_set_autoflag(dev, 1), TQ_OK);
  sim::CardSpec card_spec;
  card_spec.uid = {0x55, 0x66, 0x77, 0x88};
  card_spec.image = pattern(1024, 0x21);
  // Placed only after automatic mode is on, since the reader sends the image by itself and
  // tq_read_auto() merely collects it.
  reader([&](Reader& r) { r.place_card(card_spec); });

  Bytes image(1024);
  ASSERT_EQ(tq_read_auto(dev, image.data()), TQ_OK);

  EXPECT_EQ(image, card_spec.image);
}

}  // namespace
}  // namespace tq::testing
