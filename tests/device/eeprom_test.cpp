// EEPROM runs: how a run is cut into 40-byte frames, the address fields, the
// range refusals, the first failure ending a run, and the hex twins.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "link/commands.h"
#include "link/frame/frame_link.h"
#include "support/link_state_access.h"
#include "support/reader_fixture.h"
#include "tqreader.h"

namespace tq::testing {
namespace {

// Recognisable contents for a run: byte i of it.
Bytes pattern(std::size_t count, std::uint8_t seed = 0) {
  // The factor 7 shares no divisor with 256, so values repeat only after 256 bytes. Neighbouring
  // frames thus differ, and swapped or repeated chunks show: with seed 0, byte 0 is 0 and byte 40
  // is 280 - 256 = 24.
  Bytes bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + seed);
  return bytes;
}

// The three header bytes of an EEPROM frame: address low, high, count.
Bytes header(std::uint16_t address, std::uint8_t count) {
  // Address 300 is 0x012C, so a frame of 40 bytes there starts 2C 01 28.
  return {static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8), count};
}

// The frames a run at address is cut into: address and count of each.
struct Chunk {
  std::uint16_t address;
  std::uint8_t count;
};

// Works out the expected frames apart from the library: 100 bytes at 300 become 40 at 300, 40 at
// 340 and 20 at 380. A count of zero gives an empty list, so a caller that uses back() needs at
// least one byte.
std::vector<Chunk> chunks_of(std::uint16_t address, std::size_t count) {
  std::vector<Chunk> chunks;
  for (std::size_t done = 0; done < count; done += 40) {
    chunks.push_back({static_cast<std::uint16_t>(address + done),
                      static_cast<std::uint8_t>(std::min<std::size_t>(40, count - done))});
  }
  return chunks;
}

// Queues the answers of a whole run before the call under test, one for each expected frame.
class EepromTest : public ReaderTest {
 protected:
  // A reader that answers every read frame of the run with its bytes of data.
  void answer_reads(const Bytes& data, std::size_t frames) {
    for (std::size_t k = 0; k < frames; ++k) {
      const std::size_t from = 40 * k;
      // The last answer is cut to what is left: 100 bytes in three frames are answered with 40, 40
      // and 20. The caller must not ask for more frames than the data fills, or the start would
      // lie beyond the end.
      const std::size_t to = std::min(data.size(), from + 40);
      reader.answer(0, Bytes(data.begin() + static_cast<std::ptrdiff_t>(from),
                             data.begin() + static_cast<std::ptrdiff_t>(to)));
    }
  }
  // A write is answered by a status alone, with no data.
  void answer_writes(std::size_t frames) {
    for (std::size_t k = 0; k < frames; ++k) reader.answer(0);
  }
};

// Frame count and last length are written out by hand, so that the read test can check chunks_of
// itself against them.
struct RunCase {
  std::int16_t address;
  std::int16_t count;
  std::size_t frames;
  std::uint8_t last_count;
};

class EepromRunTest : public EepromTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(EepromRunTest, ReadIsCutIntoFramesOfFortyAtAdvancingAddresses) {
  const RunCase& run = GetParam();
  const Bytes stored = pattern(static_cast<std::size_t>(run.count), 3);
  answer_reads(stored, run.frames);
  // One byte more than the run, to show a write past its end.
  Bytes dest(stored.size() + 1, 0xEE);

  ASSERT_EQ(srd_alleeprom(dev, run.address, run.count, dest.data()), TQ_OK);

  const std::vector<Chunk> chunks =
      chunks_of(static_cast<std::uint16_t>(run.address), static_cast<std::size_t>(run.count));
  // The helper is checked against the table first; otherwise a wrong helper could agree with a
  // wrong library.
  ASSERT_EQ(chunks.size(), run.frames);
  EXPECT_EQ(chunks.back().count, run.last_count);
  ASSERT_EQ(reader.requests().size(), run.frames);
  for (std::size_t k = 0; k < chunks.size(); ++k) {
    EXPECT_EQ(reader.requests()[k].command, cmd::kReadEeprom) << k;
    EXPECT_EQ(reader.requests()[k].payload, header(chunks[k].address, chunks[k].count)) << k;
  }
  EXPECT_EQ(Bytes(dest.begin(), dest.end() - 1), stored);
  EXPECT_EQ(dest.back(), 0xEE);
}

// A write frame is the header of a read frame followed by the data, taken from the source at 40
// times the frame number.
TEST_P(EepromRunTest, WriteCarriesEachChunkAfterItsHeader) {
  const RunCase& run = GetParam();
  const Bytes source = pattern(static_cast<std::size_t>(run.count), 5);
  answer_writes(run.frames);

  ASSERT_EQ(swr_alleeprom(dev, run.address, run.count, source.data()), TQ_OK);

  const std::vector<Chunk> chunks =
      chunks_of(static_cast<std::uint16_t>(run.address), static_cast<std::size_t>(run.count));
  ASSERT_EQ(reader.requests().size(), chunks.size());
  for (std::size_t k = 0; k < chunks.size(); ++k) {
    Bytes expected = header(chunks[k].address, chunks[k].count);
    const auto from = source.begin() + static_cast<std::ptrdiff_t>(40 * k);
    expected.insert(expected.end(), from, from + chunks[k].count);
    EXPECT_EQ(reader.requests()[k].command, cmd::kWriteEeprom) << k;
    EXPECT_EQ(reader.requests()[k].payload, expected) << k;
  }
}

// The counts lie on both sides of the frame limit: 40 fits in one frame, 41 needs a second with
// one byte. The longest run, 8191 bytes, is 204 full frames (8160 bytes) and one of 31.
INSTANTIATE_TEST_SUITE_P(Runs, EepromRunTest,
                         ::testing::Values(RunCase{0, 1, 1, 1}, RunCase{0, 40, 1, 40},
                                           RunCase{0, 41, 2, 1}, RunCase{0, 80, 2, 40},
                                           RunCase{300, 100, 3, 20},
                                           RunCase{8190, 1, 1, 1},  // the highest byte
                                           RunCase{0, 8191, 205, 31}));

TEST_F(EepromTest, AddressFieldsGoLowByteFirst) {
  // A read of 100 bytes at 300: 0x012C, 0x0154, 0x017C.
  answer_reads(pattern(100), 3);
  Bytes dest(100);

  ASSERT_EQ(srd_alleeprom(dev, 300, 100, dest.data()), TQ_OK);

  ASSERT_EQ(reader.requests().size(), 3u);
  // The bytes are spelled out instead of built with header(), so a swapped byte order in that
  // helper could not go unnoticed.
  EXPECT_EQ(reader.requests()[0].payload, (Bytes{0x2C, 0x01, 40}));
  EXPECT_EQ(reader.requests()[1].payload, (Bytes{0x54, 0x01, 40}));
  EXPECT_EQ(reader.requests()[2].payload, (Bytes{0x7C, 0x01, 20}));
}

struct UserAddressCase {
  std::int16_t user;
  Bytes address_field;
};

class UserAreaTest : public EepromTest, public ::testing::WithParamInterface<UserAddressCase> {};

// The same address goes through a read and a write, as both must shift it by 400 alike. User
// address 0 becomes 400, or 0x0190, and is sent as 90 01.
TEST_P(UserAreaTest, UserAddressIsFourHundredHigher) {
  reader.answer(0, {0x5A}).answer(0);
  std::uint8_t byte = 0;
  const std::uint8_t value = 0xA5;

  ASSERT_EQ(tq_srd_eeprom(dev, GetParam().user, 1, &byte), TQ_OK);
  ASSERT_EQ(tq_swr_eeprom(dev, GetParam().user, 1, &value), TQ_OK);

  ASSERT_EQ(reader.requests().size(), 2u);
  Bytes read_payload = GetParam().address_field;
  read_payload.push_back(1);
  // The write request differs from the read request only by the data byte at its end.
  Bytes write_payload = read_payload;
  write_payload.push_back(value);
  EXPECT_EQ(reader.requests()[0].payload, read_payload);
  EXPECT_EQ(reader.requests()[1].payload, write_payload);
  EXPECT_EQ(byte, 0x5A);
}

// Negative user addresses are valid while the shifted one is not below zero: -400 reaches byte 0
// and -1 byte 399. At the top, 7790 gives 8190, the highest byte.
INSTANTIATE_TEST_SUITE_P(Addresses, UserAreaTest,
                         ::testing::Values(UserAddressCase{0, {0x90, 0x01}},
                                           UserAddressCase{7790, {0xFE, 0x1F}},  // 8190
                                           UserAddressCase{-400, {0x00, 0x00}},
                                           UserAddressCase{-1, {0x8F, 0x01}}));

// Every EEPROM export under one signature, with room for any run.
struct RunExport {
  const char* name;
  // The exports differ in the type of their buffer, so each lambda supplies its own and leaves
  // only address and count open.
  std::function<std::int16_t(std::int16_t, std::int16_t)> call;
};

std::vector<RunExport> run_exports() {
  // The buffers are static so that the lambdas can use them without capture and after this
  // function has returned. They cover the largest count an int16 can hold: 32767 bytes, or 65534
  // digits and a NUL.
  static std::vector<std::uint8_t> bytes(40000, 0x11);
  // The text is made of valid hex digits, because a bad digit also gives TQ_ERR_PARAM and would
  // hide a missing range check.
  static std::string text(80000, '1');
  static std::vector<char> out(80000);
  return {
      {"srd_alleeprom", [](auto a, auto n) { return srd_alleeprom(80, a, n, bytes.data()); }},
      {"swr_alleeprom", [](auto a, auto n) { return swr_alleeprom(80, a, n, bytes.data()); }},
      {"tq_srd_eeprom", [](auto a, auto n) { return tq_srd_eeprom(80, a, n, bytes.data()); }},
      {"tq_swr_eeprom", [](auto a, auto n) { return tq_swr_eeprom(80, a, n, bytes.data()); }},
      {"tq_srd_eepromhex", [](auto a, auto n) { return tq_srd_eepromhex(80, a, n, out.data()); }},
      {"tq_swr_eepromhex", [](auto a, auto n) { return tq_swr_eepromhex(80, a, n, text.c_str()); }},
  };
}

struct RangeCase {
  std::int16_t address;  // absolute
  std::int16_t count;
};

// A run is valid when the address is not negative, the count is at least 1 and their sum is at
// most 8191. The rows 8191 + 1, 8190 + 2 and 8151 + 41 each reach 8192, one too many.
TEST_F(EepromTest, RunsOutsideTheEepromAreRefusedBeforeAnythingIsSent) {
  const std::vector<RangeCase> refused{
      {8191, 1}, {8190, 2},   {0, 8192},  {8151, 41}, {-1, 1},     {0, 0},
      {0, -1},   {100, -100}, {32767, 1}, {0, 32767}, {-32768, 1}, {7000, -32768},
  };
  for (const RunExport& function : run_exports()) {
    const bool user_area = std::string(function.name).starts_with("tq_");
    for (const RangeCase& range : refused) {
      // The user-area functions are judged on the absolute address.
      const int given = user_area ? range.address - 400 : range.address;
      // The user-area form of -32768 would be -33168, which an int16 cannot hold, so that row is
      // skipped for those functions.
      if (given < INT16_MIN || given > INT16_MAX) continue;
      EXPECT_EQ(function.call(static_cast<std::int16_t>(given), range.count), TQ_ERR_PARAM)
          << function.name << " at " << given << " count " << range.count;
    }
  }
  EXPECT_TRUE(port.host_bytes().empty());
  // A refused run must not use up a frame number either.
  EXPECT_EQ(line_memory(dev).frame_sequence, 0);
}

// 7791 is the first user address past the end, as it shifts to 8191. The other two no longer fit
// an int16 once shifted, 32400 becoming 32800, and must be refused all the same.
TEST_F(EepromTest, UserAddressesNearTheTopOfSixteenBitsAreRefused) {
  for (const RunExport& function : run_exports()) {
    if (!std::string(function.name).starts_with("tq_")) continue;
    for (std::int16_t user : {std::int16_t{7791}, std::int16_t{32400}, std::int16_t{32767}}) {
      EXPECT_EQ(function.call(user, 1), TQ_ERR_PARAM) << function.name << " at " << user;
    }
  }
  EXPECT_TRUE(port.host_bytes().empty());
}

// The 200 bytes would take five frames, but the error on the third is returned and the last two
// are not sent. Nothing undoes the first two, so a failed write can leave part of the run stored.
TEST_F(EepromTest, ReaderErrorOnTheThirdOfFiveWriteFramesEndsTheRun) {
  reader.answer(0).answer(0).answer(0x0B);
  const Bytes source = pattern(200);

  EXPECT_EQ(swr_alleeprom(dev, 1000, 200, source.data()), 0x0B);

  ASSERT_EQ(reader.requests().size(), 3u);
  // The third frame starts at 1000 + 80 = 1080, or 0x0438; the first payload byte is its low half,
  // 0x38.
  EXPECT_EQ(reader.requests()[2].payload[0], static_cast<std::uint8_t>(1080));
}

// Each chunk is stored as it arrives, so a failed read leaves the first 80 bytes filled and the
// rest as they were. Callers cannot take an error to mean an untouched buffer.
TEST_F(EepromTest, ReaderErrorOnTheThirdOfFiveReadFramesKeepsTheFirstTwo) {
  const Bytes stored = pattern(200, 9);
  answer_reads(Bytes(stored.begin(), stored.begin() + 80), 2);
  reader.answer(0x0B);
  Bytes dest(200, 0xEE);

  EXPECT_EQ(srd_alleeprom(dev, 1000, 200, dest.data()), 0x0B);

  EXPECT_EQ(reader.requests().size(), 3u);
  EXPECT_EQ(Bytes(dest.begin(), dest.begin() + 80), Bytes(stored.begin(), stored.begin() + 80));
  EXPECT_EQ(Bytes(dest.begin() + 80, dest.end()), Bytes(120, 0xEE));
}

// The frame asks for 40 bytes, and an answer of 39, 41 or none is refused as a whole. The buffer
// has room for 41, so a wrong copy would show in the comparison and not overrun it.
TEST_F(EepromTest, ReadAnswerOfAnotherLengthIsRefusedAndNotStored) {
  for (std::size_t wrong : {39u, 41u, 0u}) {
    SCOPED_TRACE(wrong);
    reader.answer(0, pattern(wrong, 1));
    Bytes dest(42, 0xEE);

    EXPECT_EQ(srd_alleeprom(dev, 0, 40, dest.data()), TQ_ERR_LINK);

    EXPECT_EQ(dest, Bytes(42, 0xEE));
  }
}

TEST_F(EepromTest, LinkFailureOnTheSecondFrameIsReturned) {
  // Only the first frame, of 40 bytes, gets an answer; the remaining 20 bytes need a second frame.
  reader.answer(0);
  for (int i = 0; i < 3; ++i) reader.on_byte(kStx);  // then silence
  const Bytes source = pattern(60);

  EXPECT_EQ(swr_alleeprom(dev, 0, 60, source.data()), TQ_ERR_LINK);
  // The second frame did not arrive as a complete request, so the reader has logged one only.
  EXPECT_EQ(reader.requests().size(), 1u);
}

TEST_F(EepromTest, HexReadGivesTwoDigitsPerByteAndANul) {
  const Bytes stored = pattern(300, 0xA0);
  answer_reads(stored, 8);
  // 300 bytes make 600 digits and a NUL at index 600; index 601 is a guard.
  std::vector<char> text(602, '#');

  ASSERT_EQ(tq_srd_eepromhex(dev, 0, 300, text.data()), TQ_OK);

  std::string expected;
  for (std::uint8_t byte : stored) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    expected += kDigits[byte >> 4];
    expected += kDigits[byte & 0x0F];
  }
  EXPECT_EQ(std::string(text.data()), expected);
  EXPECT_EQ(text[601], '#');
}

// User address -400 is byte 0, so this run covers the whole EEPROM. Writing back the text just
// read shows that the two hex forms match.
TEST_F(EepromTest, HexTwinsTakeTheLongestRun) {
  const Bytes stored = pattern(8191, 1);
  answer_reads(stored, 205);
  // The write answers must be queued after the read answers, as the calls below use them in that
  // order.
  answer_writes(205);
  std::vector<char> text(2 * 8191 + 1);

  ASSERT_EQ(tq_srd_eepromhex(dev, -400, 8191, text.data()), TQ_OK);
  ASSERT_EQ(tq_swr_eepromhex(dev, -400, 8191, text.data()), TQ_OK);

  ASSERT_EQ(reader.requests().size(), 410u);
  Bytes written;
  for (std::size_t k = 205; k < 410; ++k) {
    const Bytes& payload = reader.requests()[k].payload;
    // The three header bytes are dropped, which leaves the data of the write frames joined in
    // order.
    written.insert(written.end(), payload.begin() + 3, payload.end());
  }
  EXPECT_EQ(written, stored);
}

// The count decides how much text is used: three bytes take six digits, and "ZZZ" behind them is
// not judged. User address 16 becomes 416, sent as A0 01.
TEST_F(EepromTest, HexWriteTakesEitherCaseAndIgnoresTheTail) {
  reader.answer(0);

  ASSERT_EQ(tq_swr_eepromhex(dev, 16, 3, "00ab10ZZZ"), TQ_OK);

  EXPECT_EQ(only_request().payload, (Bytes{0xA0, 0x01, 3, 0x00, 0xAB, 0x10}));
}

// Three bytes need six digits, so "00AB1" fails at its NUL just as the others fail at a wrong
// character.
TEST_F(EepromTest, HexWriteWithABadCharacterSendsNothing) {
  for (const char* text : {"00AB1G", "00AB1", "0 AB10", "x0AB10"}) {
    EXPECT_EQ(tq_swr_eepromhex(dev, 0, 3, text), TQ_ERR_PARAM) << text;
  }
  EXPECT_TRUE(port.host_bytes().empty());
}

// Unlike the byte read, the hex read writes nothing unless the whole run succeeds: the 40 good
// bytes of the first frame do not appear in the text.
TEST_F(EepromTest, FailedHexReadLeavesTheTextAlone) {
  reader.answer(0, pattern(40)).answer(0x07);
  std::string text(200, '#');

  EXPECT_EQ(tq_srd_eepromhex(dev, 0, 60, text.data()), 0x07);

  EXPECT_EQ(text, std::string(200, '#'));
}

}  // namespace
}  // namespace tq::testing
