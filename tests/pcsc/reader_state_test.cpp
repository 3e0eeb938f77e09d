// Reopening a reader whose link broke, on the driver's clock as pcscd drives
// it: a presence poll every 400 ms (pcsc-lite's status poll rate), each poll
// allowed to try the port once the back-off is over.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "reader_state.h"

namespace tq::pcsc {
namespace {

using namespace std::chrono_literals;

constexpr auto kPcscdPoll = 400ms;

// A port that answers from `back` on; gone before, and a try then takes `try_takes`
// (a port that is there but silent waits out the reader's greeting).
struct Port {
  Clock::time_point back{};
  std::chrono::milliseconds try_takes{0};
  std::vector<Clock::time_point> tries;
  Clock::time_point now{};
};

class Reopening {
 public:
  explicit Reopening(Port& port) : saved_(open_calls()) {
    open_calls().open = [&port](const DeviceName&) {
      port.tries.push_back(port.now);
      if (port.now >= port.back) return 5;
      port.now += port.try_takes;
      return -32;
    };
    open_calls().close = [](std::int32_t) {};
    open_calls().now = [&port] { return port.now; };
  }
  ~Reopening() { open_calls() = saved_; }
  Reopening(const Reopening&) = delete;
  Reopening& operator=(const Reopening&) = delete;

 private:
  OpenCalls saved_;
};

// Polls the reader as pcscd does, from the port's time on, until it is open again or
// `until` passed; the time it opened, or nullopt.
std::optional<Clock::time_point> poll_until_open(Reader& reader, Port& port,
                                                 Clock::time_point until) {
  for (; port.now <= until; port.now += kPcscdPoll) {
    if (ensure_open(reader, port.now)) return port.now;
  }
  return std::nullopt;
}

TEST(ReaderStateTest, AReaderPluggedBackInIsOpenWithinFiveSecondsHoweverLongItWasGone) {
  const std::chrono::milliseconds gone_for[] = {100ms, 700ms, 1s,  2500ms, 4s,
                                                9s,    31s,   65s, 10min,  1h};
  for (const auto gone : gone_for) {
    // Also the phases of the plug-in against pcscd's polls.
    for (const auto phase : {0ms, 130ms, 270ms, 390ms}) {
      Port port;
      Reopening reopening(port);
      Reader reader;
      port.now = Clock::time_point{} + 1h;
      ASSERT_TRUE(ensure_open(reader, port.now));
      link_lost(reader);
      port.back = port.now + gone + phase;
      const auto opened = poll_until_open(reader, port, port.back + 1min);
      ASSERT_TRUE(opened) << gone.count() << " ms";
      EXPECT_LE(*opened - port.back, 5s)
          << "gone " << gone.count() << " ms, phase " << phase.count() << " ms";
    }
  }
}

TEST(ReaderStateTest, AGoneReaderIsNotTriedAtEveryPoll) {
  Port port;
  Reopening reopening(port);
  Reader reader;
  port.now = Clock::time_point{} + 1h;
  ASSERT_TRUE(ensure_open(reader, port.now));
  link_lost(reader);
  const auto start = port.now;
  port.tries.clear();
  port.back = Clock::time_point::max();
  EXPECT_FALSE(poll_until_open(reader, port, start + 60s));
  // 150 polls in a minute; a gone port costs at most one try a second, and none at once.
  EXPECT_LE(port.tries.size(), 60u);
  ASSERT_FALSE(port.tries.empty());
  EXPECT_GT(port.tries.front(), start);
}

TEST(ReaderStateTest, ATryThatWaitedOutATimeOutIsNotFollowedByAnotherAtTheNextPoll) {
  Port port;
  Reopening reopening(port);
  Reader reader;
  port.now = Clock::time_point{} + 1h;
  ASSERT_TRUE(ensure_open(reader, port.now));
  // The call that finds the link gone waits out a time-out first.
  port.now += 4200ms;
  link_lost(reader);
  port.back = Clock::time_point::max();
  port.try_takes = 4200ms;
  port.tries.clear();
  EXPECT_FALSE(poll_until_open(reader, port, port.now + 60s));
  ASSERT_FALSE(port.tries.empty());
  // pcscd's next poll after the loss, and after each failed try, is answered at once.
  EXPECT_GT(port.tries.front(), Clock::time_point{} + 1h + 4200ms + kPcscdPoll);
  for (std::size_t i = 1; i < port.tries.size(); ++i) {
    EXPECT_GT(port.tries[i] - port.tries[i - 1], 4200ms + kPcscdPoll) << i;
  }
}

TEST(ReaderStateTest, AClosedReaderIsNeverOpenedAgain) {
  Port port;
  Reopening reopening(port);
  Reader reader;
  port.now = Clock::time_point{} + 1h;
  ASSERT_TRUE(ensure_open(reader, port.now));
  close_reader(reader);
  port.tries.clear();
  // A call that was in flight when the channel closed comes too late to reopen it.
  EXPECT_FALSE(poll_until_open(reader, port, port.now + 10s));
  EXPECT_TRUE(port.tries.empty());
}

}  // namespace
}  // namespace tq::pcsc
