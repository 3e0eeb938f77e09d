// The simulated reader waits for the host's reply as long as its own bytes
// take on the line at the host's baud rate: a card image of 1026 bytes takes
// more than a second at 9600 baud, and a host that receives it at that pace
// must still find the answer frame waiting, not a repeated STX.
//
// The host here is a raw terminal on the pty's slave end (raw_host.h),
// paced by sleeps.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "line/line_speed.h"
#include "line/pty_line.h"
#include "sim/raw_host.h"
#include "simulator.h"

namespace tq::sim {
namespace {

struct TimeCase {
  std::size_t count;
  std::int32_t baud;
  int bits;
  std::int64_t ms;
};

TEST(LineTimeTest, BytesTakeTheirBitsAtTheBaudRateRoundedUp) {
  const TimeCase cases[] = {
      {1026, 9600, 10, 1069},                       // 10260 bits / 9600 = 1068.75 ms
      {1026, 115200, 10, 90},                       // 89.06 ms
      {288, 28800, 10, 100},  {96, 9600, 11, 110},  // mark or space parity adds a bit
      {1, 9600, 10, 2},                             // 1.04 ms
      {0, 9600, 10, 0},       {1026, 0, 10, 0},     // rate unknown
  };
  for (const TimeCase& c : cases) {
    EXPECT_EQ(line_time_ms(c.count, c.baud, c.bits), c.ms) << c.count << " at " << c.baud;
  }
}

TEST(PtyLineTest, ReadsTheHostsRateAndParity) {
  PtyLine line;
  std::string error;
  ASSERT_TRUE(line.open(error)) << error;
  {
    RawHost host(line.slave_path(), 28800);
    ASSERT_TRUE(host.ready());
    EXPECT_EQ(line.time_on_line_ms(288), 100);
  }
  {
    RawHost host(line.slave_path(), 9600, PARENB | CMSPAR | PARODD);
    ASSERT_TRUE(host.ready());
    EXPECT_EQ(line.time_on_line_ms(96), 110);
  }
}

// Read-all by hand: request 0x96, take STX, the 1024-byte image and STX,
// then wait as long as a host that had to receive them at `baud` might
// before answering DLE. Gives the bytes that follow the DLE.
Bytes read_all_answer_after(std::uint32_t baud, int host_pause_ms) {
  Simulator simulator;
  if (!simulator.start()) return {};
  RawHost host(simulator.path(), baud);
  if (!host.ready()) return {};
  host.send({0x02});
  if (host.receive(1) != Bytes{0x10}) return {};
  // Sequence 0, command 0x96, one payload byte 0, check byte 0x97, DLE ETX.
  host.send({0x00, 0x96, 0x01, 0x00, 0x97, 0x10, 0x03});
  if (host.receive(1) != Bytes{0x10}) return {};
  const Bytes image = host.receive(1026);
  if (image.size() != 1026 || image.front() != 0x02 || image.back() != 0x02) return {};
  std::this_thread::sleep_for(std::chrono::milliseconds(host_pause_ms));
  host.send({0x10});
  Bytes answer = host.receive(6, 500);
  host.send({0x10});
  return answer;
}

constexpr int kSlowHostPauseMs = 1500;
// Sequence 0, status 0, no data, check byte 0, DLE ETX.
const Bytes kAnswerFrame{0x00, 0x00, 0x00, 0x00, 0x10, 0x03};

TEST(BulkAnswerWaitTest, ReaderWaitsForTheImageToCrossASlowLine) {
  // 1026 bytes at 9600 baud take 1069 ms: the reader waits that beyond its
  // usual second, and the host's late DLE still gets the answer frame.
  EXPECT_EQ(read_all_answer_after(9600, kSlowHostPauseMs), kAnswerFrame);
}

TEST(BulkAnswerWaitTest, OnAFastLineTheReaderSendsItsStxAgainAfterTheUsualWait) {
  // At 115200 baud the image takes 90 ms: a host silent for 1.5 s is taken
  // to have missed the STX, which comes again (STX, then the frame after DLE).
  const Bytes after = read_all_answer_after(115200, kSlowHostPauseMs);
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.front(), 0x02);
}

}  // namespace
}  // namespace tq::sim
