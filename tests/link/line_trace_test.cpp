// The line trace: silent unless TQ_TRACE is set at an opening, one line per
// frame and per failed try when it is, and never a key in the clear.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "link/frame/line_trace.h"
#include "support/environment.h"
#include "support/reader_fixture.h"
#include "tqreader.h"

namespace tq::testing {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// Everything after the time stamp: "dev 80 -> ...".
std::string without_time(const std::string& line) {
  const std::size_t at = line.find("dev ");
  return at == std::string::npos ? line : line.substr(at);
}

class LineTraceTest : public ReaderTest {
 protected:
  void trace_on() {
    set_trace(true);
  }

  // Runs call with standard error captured; gives the trace lines without
  // their time stamps.
  template <typename Call>
  std::vector<std::string> traced(Call call) {
    ::testing::internal::CaptureStderr();
    call();
    std::vector<std::string> lines;
    for (const std::string& line : lines_of(::testing::internal::GetCapturedStderr())) {
      lines.push_back(without_time(line));
    }
    return lines;
  }
};

TEST_F(LineTraceTest, OpeningReadsTheVariableAndTheTraceIsSilentWithoutIt) {
  for (const char* value : {"", "0", "1"}) {
    SCOPED_TRACE(value);
    set_environment("TQ_TRACE", value);
    FakePort& other = platform.port(3);
    ScriptedReader answering(other);
    answering.answer(0).answer(0, {0x51, 0x54});

    const std::vector<std::string> lines = traced([] { ASSERT_EQ(tq_init(3, 9600), 83); });

    EXPECT_EQ(lines.empty(), std::string(value) != "1");
    tq_exit(83);
  }
  clear_environment("TQ_TRACE");
}

TEST_F(LineTraceTest, EachFrameAndEachFailedTryIsOneLine) {
  trace_on();
  reader.on_byte(kStx, {kDle}).on_frame({kNak}).answer(0, Bytes(16, 0xAB));
  std::array<std::uint8_t, 16> block{};

  const std::vector<std::string> lines =
      traced([&] { ASSERT_EQ(tq_read(dev, 4, block.data()), TQ_OK); });

  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "dev 80 -> seq 00 cmd 46 read: 04",
                "dev 80 !! try 1 of 3: 15 instead of DLE after the frame; pause 720 ms",
                "dev 80 -> seq 00 cmd 46 read (try 2): 04",
                "dev 80 <- seq 00 status 00: AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB",
            }));
}

TEST_F(LineTraceTest, SilentReaderShowsEveryTryAndTheGivingUp) {
  trace_on();
  reader.on_byte(kStx).on_byte(kStx).on_byte(kStx);

  const std::vector<std::string> lines = traced([&] { ASSERT_EQ(tq_halt(dev), TQ_ERR_LINK); });

  EXPECT_EQ(lines, (std::vector<std::string>{
                       "dev 80 !! try 1 of 3: no DLE after STX (time-out)",
                       "dev 80 !! try 2 of 3: no DLE after STX (time-out)",
                       "dev 80 !! try 3 of 3: no DLE after STX (time-out)",
                       "dev 80 !! the reader did not take the request in 3 tries (-16)",
                   }));
}

// Key bytes: 0A to 0F are key A (or the loaded key), B0 to B5 key B.
TEST_F(LineTraceTest, KeysNeverAppear) {
  trace_on();
  const std::array<std::uint8_t, 6> key_a{0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
  const std::array<std::uint8_t, 6> key_b{0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};
  Bytes trailer{0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0xFF, 0x07,
                0x80, 0x69, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};
  reader.answer(0).answer(0).answer(0, trailer).answer(0, Bytes(16, 0x00));
  std::array<std::uint8_t, 16> block{};

  const std::vector<std::string> lines = traced([&] {
    ASSERT_EQ(tq_load_key(dev, 0, 16, key_a.data()), TQ_OK);
    ASSERT_EQ(tq_changeb3(dev, 1, key_a.data(), 0, 0, 0, 1, 0x69, key_b.data()), TQ_OK);
    ASSERT_EQ(tq_read(dev, 7, block.data()), TQ_OK);  // sector 1's trailer
    ASSERT_EQ(tq_read(dev, 6, block.data()), TQ_OK);  // a data block: shown
  });

  // The answers carry the reader's own sequence byte, 00 here.
  ASSERT_EQ(lines.size(), 8u);
  // Sector 16 has no guard bytes: six zeros, then two zero bytes, the key, two zero bytes.
  EXPECT_EQ(
      lines[0],
      "dev 80 -> seq 00 cmd 4C load_key: 00 10 00 00 00 00 00 00 00 00 ** ** ** ** ** ** 00 00");
  EXPECT_EQ(lines[2],
            "dev 80 -> seq 01 cmd 47 write: 07 ** ** ** ** ** ** FF 07 80 69 ** ** ** ** ** **");
  EXPECT_EQ(lines[5],
            "dev 80 <- seq 00 status 00: ** ** ** ** ** ** FF 07 80 69 ** ** ** ** ** **");
  EXPECT_EQ(lines[7],
            "dev 80 <- seq 00 status 00: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
}

}  // namespace
}  // namespace tq::testing
