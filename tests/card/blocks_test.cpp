/*
 * Checks the block and unit reads and the write exports, together with their hex text twins,
 * against a scripted reader. Tables of function pointers let one test body cover exports that
 * differ only in command, header and data size. The read tests look at what lands in the caller's
 * buffer and what stays untouched on failure; the write tests look at the payload sent and at text
 * refused before anything is sent.
 */
#include <array>
#include <string>

#include "card/card_fixture.h"
#include "link/commands.h"
#include "tqreader.h"

namespace tq::testing {
namespace {

using tq::testing::PrintTo;

using BlocksTest = CardTest;

// --- Reads, by size ------------------------------------------------------------

struct ReadCase {
  // A read export and its hex twin. size counts data bytes, so the twin writes 2 * size digits
  // plus a NUL.
  const char* name;
  std::int16_t (*read)(std::int32_t, std::uint8_t, std::uint8_t*);
  std::int16_t (*read_hex)(std::int32_t, std::uint8_t, char*);
  std::uint8_t command;
  std::size_t size;
};

class BlockReadTest : public CardTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(BlockReadTest, SendsTheAddressAndFillsExactlyTheCallersData) {
  const ReadCase& c = GetParam();
  const Bytes data = counting_bytes(c.size, 0x10);
  reader.answer(0, data);
  // The extra byte must still hold 0xEE afterwards, which shows that exactly size bytes were
  // written.
  Bytes buffer(c.size + 1, 0xEE);
  EXPECT_EQ(c.read(dev, 4, buffer.data()), TQ_OK);
  EXPECT_EQ(only_request().command, c.command);
  EXPECT_EQ(only_request().payload, Bytes{4});
  EXPECT_EQ(buffer, data + Bytes{0xEE});
}

TEST_P(BlockReadTest, AnswerOfAnotherLengthOrAStatusLeavesTheDataAlone) {
  const ReadCase& c = GetParam();
  // For a block of 16 bytes these are answers of 15, 17 and 0 bytes, which give TQ_ERR_LINK, and
  // status 4, which is returned as it is.
  const struct {
    std::uint8_t status;
    std::size_t length;
    std::int16_t result;
  } answers[] = {
      {0, c.size - 1, TQ_ERR_LINK}, {0, c.size + 1, TQ_ERR_LINK}, {0, 0, TQ_ERR_LINK}, {4, 0, 4}};
  for (const auto& answer : answers) {
    reader.answer(answer.status, counting_bytes(answer.length));
    Bytes buffer(c.size, 0xEE);
    EXPECT_EQ(c.read(dev, 1, buffer.data()), answer.result);
    EXPECT_EQ(buffer, Bytes(c.size, 0xEE));
  }
}

TEST_P(BlockReadTest, HexTwinWritesUpperCaseDigitsAndANul) {
  const ReadCase& c = GetParam();
  // Starting at 0xA5 puts letters into the text, so a lower-case digit would fail the comparison.
  const Bytes data = counting_bytes(c.size, 0xA5);
  reader.answer(0, data);
  // Room for the digits, the NUL and one guard character.
  std::string text(2 * c.size + 2, '#');
  EXPECT_EQ(c.read_hex(dev, 9, text.data()), TQ_OK);
  EXPECT_EQ(only_request().payload, Bytes{9});
  std::string expected;
  for (std::uint8_t byte : data) {
    // High half first: 0xA5 gives 'A' from 10, then '5' from 5.
    expected += "0123456789ABCDEF"[byte >> 4];
    expected += "0123456789ABCDEF"[byte & 15];
  }
  // The NUL is appended as a character, so the comparison covers it and the guard behind it.
  EXPECT_EQ(text, expected + '\0' + '#');
}

TEST_P(BlockReadTest, HexTwinLeavesTheTextAloneOnFailure) {
  // One answer for each of the two calls below: a status, then data one byte short.
  reader.answer(4).answer(0, counting_bytes(GetParam().size - 1));
  std::string text(2 * GetParam().size + 1, '#');
  EXPECT_EQ(GetParam().read_hex(dev, 9, text.data()), 4);
  EXPECT_EQ(GetParam().read_hex(dev, 9, text.data()), TQ_ERR_LINK);
  EXPECT_EQ(text, std::string(2 * GetParam().size + 1, '#'));
}

INSTANTIATE_TEST_SUITE_P(Sizes, BlockReadTest,
                         ::testing::Values(ReadCase{"Block", tq_read, tq_read_hex, cmd::kRead, 16},
                                           ReadCase{"Unit", tq_read_one, tq_read_onehex,
                                                    cmd::kReadUnit, 64}),
                         CaseName{});

// --- Writes, by form ---------------------------------------------------------------

// One write export under test: how to call it with bytes and with text, the
// command it sends and the payload bytes before the data.
struct WriteCase {
  const char* name;
  // Plain function pointers, so the lambdas in the table cannot capture anything and spell out the
  // device number.
  std::int16_t (*write)(const std::uint8_t* data);
  std::int16_t (*write_hex)(const char* text);
  std::uint8_t command;
  Bytes header;
  std::size_t size;
};

class BlockWriteTest : public CardTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(BlockWriteTest, SendsTheHeaderThenTheDataInMemoryOrder) {
  const WriteCase& c = GetParam();
  const Bytes data = counting_bytes(c.size, 0x01);
  reader.answer(0, {7, 7});  // answer data of a write are dropped
  EXPECT_EQ(c.write(data.data()), TQ_OK);
  EXPECT_EQ(only_request().command, c.command);
  EXPECT_EQ(only_request().payload, c.header + data);
}

TEST_P(BlockWriteTest, PassesTheReadersStatusOn) {
  reader.answer(0x21);
  const Bytes data(GetParam().size, 0);
  EXPECT_EQ(GetParam().write(data.data()), 0x21);
}

TEST_P(BlockWriteTest, HexTwinWritesTheSameBytesInEitherCaseAndIgnoresTheTail) {
  const WriteCase& c = GetParam();
  std::string upper;
  // Even positions give "0f" and odd ones "AB", so this text already mixes both cases and decodes
  // to 0F AB 0F AB and so on.
  for (std::size_t i = 0; i < c.size; ++i) upper += i % 2 ? "AB" : "0f";
  std::string lower = upper;
  for (char& ch : lower) ch = static_cast<char>(std::tolower(ch));
  Bytes data;
  for (std::size_t i = 0; i < c.size; ++i) data.push_back(i % 2 ? 0xAB : 0x0F);

  reader.answer(0).answer(0);
  EXPECT_EQ(c.write_hex(upper.c_str()), TQ_OK);
  // The eight digits after the expected length must neither be sent nor cause a refusal.
  EXPECT_EQ(c.write_hex((lower + "12345678").c_str()), TQ_OK);
  ASSERT_EQ(reader.requests().size(), 2u);
  for (const Request& request : reader.requests()) EXPECT_EQ(request.payload, c.header + data);
}

TEST_P(BlockWriteTest, HexTwinRefusesTextThatIsNotAllDigitsBeforeSending) {
  const std::size_t digits = 2 * GetParam().size;
  const std::string good(digits, '7');
  // One digit short, a last character just past 'F', a leading space, and no text. A decoder that
  // skips blanks or stops early without an error would fail here.
  for (const std::string& text : {good.substr(0, digits - 1), good.substr(0, digits - 1) + "G",
                                  " " + good.substr(1), std::string{}}) {
    EXPECT_EQ(GetParam().write_hex(text.c_str()), TQ_ERR_PARAM) << text;
  }
  // This looks at the bytes on the port, so even the start of a frame would be noticed.
  EXPECT_TRUE(nothing_sent());
}

// The header column is what precedes the data. For CheckWrite it is the serial 0x44332211 least
// significant byte first, then the arguments 0 and 8 as one byte each.
INSTANTIATE_TEST_SUITE_P(
    Forms, BlockWriteTest,
    ::testing::Values(
        WriteCase{"Block", [](const std::uint8_t* d) { return tq_write(80, 0x23, d); },
                  [](const char* t) { return tq_write_hex(80, 0x23, t); }, cmd::kWrite, Bytes{0x23},
                  16},
        WriteCase{"Unit", [](const std::uint8_t* d) { return tq_write_one(80, 2, d); },
                  [](const char* t) { return tq_write_onehex(80, 2, t); }, cmd::kWriteUnit,
                  Bytes{2}, 64},
        WriteCase{"CheckWrite",
                  [](const std::uint8_t* d) { return tq_check_write(80, 0x44332211, 0, 8, d); },
                  [](const char* t) { return tq_check_writehex(80, 0x44332211, 0, 8, t); },
                  cmd::kCheckWrite, Bytes{0x11, 0x22, 0x33, 0x44, 0x00, 0x08}, 16}),
    CaseName{});

}  // namespace
}  // namespace tq::testing
