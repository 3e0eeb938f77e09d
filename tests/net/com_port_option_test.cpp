// The COM-PORT-OPTION commands as RFC 2217 lays them out: IAC SB 44, the
// command code, the value (baud rate in four bytes, network order), IAC SE;
// the server answers with the code plus 100. Codes: SET-BAUDRATE 1,
// SET-DATASIZE 2, SET-PARITY 3 (NONE 1, ODD 2, EVEN 3, MARK 4, SPACE 5),
// SET-STOPSIZE 4, SET-CONTROL 5, PURGE-DATA 12.
#include <gtest/gtest.h>

#include <vector>

#include "link/backends/net/telnet/com_port_option.h"

namespace tq::net::rfc2217 {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes command(std::uint8_t code, std::uint8_t value) {
  Bytes out(kMaxCommandBytes);
  out.resize(build(code, value, out));
  return out;
}

Bytes baudrate(std::uint32_t baud) {
  Bytes out(kMaxCommandBytes);
  out.resize(build_baudrate(baud, out));
  return out;
}

TEST(ComPortCommand, BytesOnTheWire) {
  EXPECT_EQ(baudrate(9600), (Bytes{0xFF, 0xFA, 0x2C, 0x01, 0x00, 0x00, 0x25, 0x80, 0xFF, 0xF0}));
  EXPECT_EQ(baudrate(115200), (Bytes{0xFF, 0xFA, 0x2C, 0x01, 0x00, 0x01, 0xC2, 0x00, 0xFF, 0xF0}));
  EXPECT_EQ(command(2, 8), (Bytes{0xFF, 0xFA, 0x2C, 0x02, 0x08, 0xFF, 0xF0}));
  EXPECT_EQ(command(3, parity_code(Parity::none)),
            (Bytes{0xFF, 0xFA, 0x2C, 0x03, 0x01, 0xFF, 0xF0}));
  EXPECT_EQ(command(3, parity_code(Parity::mark)),
            (Bytes{0xFF, 0xFA, 0x2C, 0x03, 0x04, 0xFF, 0xF0}));
  EXPECT_EQ(command(3, parity_code(Parity::space)),
            (Bytes{0xFF, 0xFA, 0x2C, 0x03, 0x05, 0xFF, 0xF0}));
  EXPECT_EQ(command(12, 3), (Bytes{0xFF, 0xFA, 0x2C, 0x0C, 0x03, 0xFF, 0xF0}));
}

TEST(ComPortCommand, AnFfInTheValueIsDoubled) {
  // 65535 baud: 00 00 FF FF.
  EXPECT_EQ(baudrate(65535),
            (Bytes{0xFF, 0xFA, 0x2C, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0}));
}

struct AnswerCase {
  Bytes body;  // between IAC SB and IAC SE, doubled FF already undone
  bool read;
  std::uint8_t command;
  std::uint32_t value;
};

TEST(ComPortAnswer, ReadsTheServersAnswersAndNothingElse) {
  const AnswerCase cases[] = {
      {{0x2C, 0x65, 0x00, 0x00, 0x25, 0x80}, true, 1, 9600},
      {{0x2C, 0x67, 0x04}, true, 3, 4},
      {{0x2C, 0x70, 0x03}, true, 12, 3},
      {{0x2C, 0x03, 0x04}, false, 0, 0},              // a client code, not an answer
      {{0x2C, 0x65, 0x00, 0x25, 0x80}, false, 0, 0},  // a baud rate of three bytes
      {{0x2C, 0x67}, false, 0, 0},                    // no value
      {{0x18, 0x00, 0x41}, false, 0, 0},              // another option
      {{0x2C, 0x71, 0x00}, false, 0, 0},              // a code past PURGE-DATA's answer
  };
  for (const AnswerCase& c : cases) {
    const auto answer = parse_answer(c.body);
    ASSERT_EQ(answer.has_value(), c.read) << ::testing::PrintToString(c.body);
    if (!answer) continue;
    EXPECT_EQ(answer->command, c.command);
    EXPECT_EQ(answer->value, c.value);
  }
}

}  // namespace
}  // namespace tq::net::rfc2217
