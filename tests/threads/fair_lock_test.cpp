// Calls are served in the order they asked for the library. Three threads
// keep calling a reader that stopped answering (every call runs out its
// tries), and a fourth calls a healthy reader: its call waits for at most
// the three calls queued before it, however often the others call again.
// Counted in calls, not timed: a lock that lets a returning thread take it
// again at once lets the stopped reader's calls finish one after another
// while the healthy call waits.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "simulator.h"
#include "tqreader.h"

namespace tq::testing {
namespace {

constexpr int kStoppedThreads = 3;
constexpr int kHealthyCalls = 1;

sim::Options one_reader() {
  sim::Options options;
  options.stations[0].cpu_card = sim::CpuCardKind::none;
  return options;
}

TEST(FairLockTest, HealthyCallWaitsOnlyForTheCallsQueuedBeforeIt) {
  sim::Simulator stopped_reader(one_reader());
  sim::Simulator healthy_reader(one_reader());
  ASSERT_TRUE(stopped_reader.start()) << stopped_reader.error();
  ASSERT_TRUE(healthy_reader.start()) << healthy_reader.error();
  setenv("TQ_COM1", stopped_reader.path().c_str(), 1);
  setenv("TQ_COM2", healthy_reader.path().c_str(), 1);
  const std::int32_t stopped = tq_init(0, 115200);
  const std::int32_t healthy = tq_init(1, 115200);
  ASSERT_EQ(stopped, 80);
  ASSERT_EQ(healthy, 81);
  stopped_reader.with_reader(
      [](sim::Reader& r) { r.faults().inject(sim::Fault::silent, sim::kUntilCleared); });

  std::atomic<bool> done{false};
  std::atomic<int> calling{0};
  std::atomic<int> finished{0};
  std::vector<std::thread> callers;
  for (int i = 0; i < kStoppedThreads; ++i) {
    callers.emplace_back([&] {
      bool first = true;
      while (!done) {
        if (first) ++calling;
        first = false;
        std::array<std::uint8_t, 16> data{};
        tq_read(stopped, 4, data.data());
        ++finished;
      }
    });
  }
  // Every stopped thread has asked for the library before the healthy call.
  while (calling < kStoppedThreads) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));

  std::vector<int> overtaken;
  std::vector<std::int16_t> results;
  for (int i = 0; i < kHealthyCalls; ++i) {
    const int before = finished;
    std::uint16_t card_type = 0;
    results.push_back(tq_request(healthy, 1, &card_type));
    overtaken.push_back(finished - before);
  }
  // The reader answers again: the calls still queued end quickly.
  done = true;
  stopped_reader.with_reader([](sim::Reader& r) { r.faults().clear(sim::Fault::silent); });
  for (std::thread& caller : callers) caller.join();
  tq_exit(stopped);
  tq_exit(healthy);
  unsetenv("TQ_COM1");
  unsetenv("TQ_COM2");

  for (int i = 0; i < kHealthyCalls; ++i) {
    EXPECT_EQ(results[static_cast<std::size_t>(i)], TQ_OK) << "healthy call " << i;
    EXPECT_LE(overtaken[static_cast<std::size_t>(i)], kStoppedThreads)
        << "healthy call " << i << " waited for that many calls of the stopped reader";
  }
}

}  // namespace
}  // namespace tq::testing
