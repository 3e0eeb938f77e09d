// The write gathering every system port is built on, on a port whose
// direct write records each transfer: what reaches the system, in how many
// transfers, and what a run the system takes only in part or refuses
// reports. The benches count a frame as one system write; these are the
// calls behind that count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "link/backends/gathering_port.h"

namespace tq {
namespace {

using Bytes = std::vector<std::uint8_t>;

class RecordingPort final : public GatheringPort {
 public:
  // Each direct write, as the system was handed it.
  std::vector<Bytes> transfers;
  // How many bytes of a transfer the system takes; -1 fails it.
  std::int64_t takes = std::numeric_limits<std::int64_t>::max();
  bool own_output = false;
  int timed_out = 0;

  bool hand_over_all() { return sent_all(); }

  void set_buffer_sizes(std::size_t, std::size_t) override {}
  void set_timeouts(const PortTimeouts&) override {}
  bool read_settings(LineSettings&) override { return true; }
  bool apply_settings(const LineSettings&) override { return true; }
  void purge() override {}
  std::int32_t read(std::span<std::uint8_t>) override { return 0; }
  bool close() override { return true; }

 private:
  std::int32_t write_direct(std::span<const std::uint8_t> bytes) override {
    transfers.emplace_back(bytes.begin(), bytes.end());
    if (takes < 0) return -1;
    const std::size_t taken = std::min(bytes.size(), static_cast<std::size_t>(takes));
    return static_cast<std::int32_t>(bytes.size() - taken);
  }
  void keep_timed_out() override { ++timed_out; }
  bool holds_output() const override { return own_output; }
};

std::int32_t write_bytewise(RecordingPort& port, const Bytes& bytes) {
  std::int32_t total = 0;
  for (std::uint8_t byte : bytes) total += port.write({&byte, 1});
  return total;
}

// STX, then the frame sequence 10 (a DLE, doubled), command 46, length 1,
// payload 04, check byte 53, DLE ETX: the longest run of a block read.
const Bytes kFrame{0x10, 0x10, 0x46, 0x01, 0x04, 0x53, 0x10, 0x03};

TEST(GatheringPort, AFrameWrittenByteByByteIsOneTransferAndNothingAfterIt) {
  RecordingPort port;
  EXPECT_EQ(write_bytewise(port, kFrame), 8);
  EXPECT_TRUE(port.transfers.empty());  // nothing reaches the system yet

  EXPECT_EQ(port.send_pending(), 0);
  EXPECT_EQ(port.send_pending(), 0);
  EXPECT_TRUE(port.hand_over_all());
  // Once, whole: a second hand-over of an empty run is no system call.
  EXPECT_EQ(port.transfers, std::vector<Bytes>{kFrame});
}

TEST(GatheringPort, BytesThatDoNotFitSendTheRunFirstAndALongBlockGoesAsItIs) {
  RecordingPort port;
  const Bytes most(1000, 0x55);
  const Bytes rest(30, 0x66);
  ASSERT_EQ(port.write(most), 1000);
  ASSERT_EQ(port.write(rest), 30);  // 1030 bytes are more than a run of 1024
  EXPECT_EQ(port.transfers, std::vector<Bytes>{most});

  const Bytes block(1500, 0x77);
  port.takes = 1200;
  EXPECT_EQ(port.write(block), 1200);  // what the system took of it
  EXPECT_EQ(port.transfers, (std::vector<Bytes>{most, rest, block}));
  EXPECT_EQ(port.send_pending(), 0);  // the block was not gathered
  EXPECT_EQ(port.transfers.size(), 3u);
}

TEST(GatheringPort, ARunTheSystemTakesInPartTimesOutAndIsNotSentAgain) {
  RecordingPort port;
  port.takes = 5;
  write_bytewise(port, kFrame);
  EXPECT_FALSE(port.hand_over_all());
  EXPECT_EQ(port.timed_out, 1);
  EXPECT_EQ(port.send_pending(), 0);
  EXPECT_EQ(port.transfers.size(), 1u);

  write_bytewise(port, kFrame);
  EXPECT_EQ(port.send_pending(), 3);  // a count, and no time-out of its own
  EXPECT_EQ(port.timed_out, 1);
}

TEST(GatheringPort, ARefusedTransferFailsTheCallThatNeededIt) {
  RecordingPort port;
  port.takes = -1;
  write_bytewise(port, kFrame);
  EXPECT_EQ(port.send_pending(), -1);
  EXPECT_EQ(port.timed_out, 0);

  const Bytes run(1000, 0x55);
  ASSERT_EQ(port.write(run), 1000);
  EXPECT_EQ(port.write(run), -1);  // no room without sending the first
}

TEST(GatheringPort, OutputOfThePortsOwnGoesEvenWithNoRun) {
  RecordingPort port;
  port.own_output = true;
  EXPECT_EQ(port.send_pending(), 0);
  EXPECT_EQ(port.transfers, std::vector<Bytes>{Bytes{}});
}

}  // namespace
}  // namespace tq
