// The Windows time-out model as deadlines, with the figures worked out by
// hand from what COMMTIMEOUTS means: a total of per-byte times count plus
// constant, the interval counted from the last byte once one came, and a
// wait that ends at once when its deadline has passed.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "link/backends/deadline.h"

namespace tq {
namespace {

struct WriteCase {
  const char* name;
  PortTimeouts timeouts;
  std::size_t count;
  std::uint64_t now;
  std::uint64_t deadline;
};

void PrintTo(const WriteCase& c, std::ostream* out) {
  *out << c.name;
}

class WriteDeadline : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteDeadline, IsPerByteTimesCountPlusConstant) {
  const WriteCase& c = GetParam();
  EXPECT_EQ(write_deadline(c.now, c.timeouts, c.count), c.deadline);
}

INSTANTIATE_TEST_SUITE_P(
    Timeouts, WriteDeadline,
    ::testing::Values(
        // The link's defaults: 700 ms per byte and 700 more.
        WriteCase{"OneByte", {700, 700, 700, 700, 700}, 1, 1000, 2400},
        WriteCase{"AFrameOf8", {700, 700, 700, 700, 700}, 8, 0, 6300},
        // RS-485: no time per byte, the constant alone.
        WriteCase{"Rs485", {700, 700, 700, 0, 700}, 515, 5, 705},
        // 4294967295 * 1024 does not fit in 32 bits; the clock has passed 2^32.
        WriteCase{"Wide", {0, 0, 0, 0xFFFFFFFF, 1}, 1024, 0x100000000, 0x400FFFFFC01}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadDeadline, TheIntervalCountsOnceABytesCameAndNeverPastTheTotal) {
  // 4 bytes at 100 ms each and 50 more: 450 ms after the start at 1000.
  ReadDeadline deadlines(1000, {30, 100, 50, 0, 0}, 4);
  EXPECT_EQ(deadlines.next(false), 1450u);
  deadlines.byte_came(1100);
  EXPECT_EQ(deadlines.next(true), 1130u);
  deadlines.byte_came(1440);
  EXPECT_EQ(deadlines.next(true), 1450u);
}

struct WaitCase {
  const char* name;
  std::uint64_t deadline;
  std::uint64_t now;
  std::uint64_t wait;
};

void PrintTo(const WaitCase& c, std::ostream* out) {
  *out << c.name;
}

class NextWait : public ::testing::TestWithParam<WaitCase> {};

TEST_P(NextWait, IsWhatIsLeftAndNothingOnceTheDeadlineHasCome) {
  const WaitCase& c = GetParam();
  EXPECT_EQ(next_wait_ms(c.deadline, c.now), c.wait);
}

INSTANTIATE_TEST_SUITE_P(Clock, NextWait,
                         ::testing::Values(WaitCase{"Passed", 1000, 1001, 0},  // not 2^64 - 1
                                           WaitCase{"LongPassed", 0, 0xFFFFFFFFFFFF, 0},
                                           WaitCase{"Reached", 1000, 1000, 0},
                                           WaitCase{"OneLeft", 1000, 999, 1},
                                           // Ten minutes away: waited for one minute at a time.
                                           WaitCase{"Far", 600000, 0, 60000}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tq
