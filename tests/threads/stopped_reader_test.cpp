// Readers that stop answering hold up no other reader. Three threads keep
// calling a reader whose line went silent (each call runs out its tries,
// seconds long); a healthy reader's calls, made meanwhile from another
// thread, all come back while the first of those stopped calls is still
// running. Counted in calls, not timed.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "simulator.h"
#include "tqreader.h"
#include "tqreader_ext.h"

namespace tq::testing {
namespace {

constexpr int kStoppedThreads = 3;
constexpr int kHealthyCalls = 20;

sim::Options one_reader() {
  sim::Options options;
  options.stations[0].cpu_card = sim::CpuCardKind::none;
  return options;
}

TEST(StoppedReaderTest, AHealthyReadersCallsDoNotWaitForAStoppedReaders) {
  sim::Simulator stopped_reader(one_reader());
  sim::Simulator healthy_reader(one_reader());
  ASSERT_TRUE(stopped_reader.start()) << stopped_reader.error();
  ASSERT_TRUE(healthy_reader.start()) << healthy_reader.error();
  const std::int32_t stopped = tqx_open(stopped_reader.path().c_str(), 115200);
  const std::int32_t healthy = tqx_open(healthy_reader.path().c_str(), 115200);
  ASSERT_GE(stopped, 80);
  ASSERT_GE(healthy, 80);
  stopped_reader.with_reader(
      [](sim::Reader& r) { r.faults().inject(sim::Fault::silent, sim::kUntilCleared); });

  std::atomic<bool> done{false};
  std::atomic<int> calling{0};
  std::atomic<int> finished{0};
  std::vector<std::thread> callers;
  for (int i = 0; i < kStoppedThreads; ++i) {
    callers.emplace_back([&] {
      ++calling;
      while (!done) {
        std::array<std::uint8_t, 16> data{};
        tq_read(stopped, 4, data.data());
        ++finished;
      }
    });
  }
  while (calling < kStoppedThreads) std::this_thread::yield();

  std::vector<std::int16_t> results;
  for (int i = 0; i < kHealthyCalls; ++i) {
    std::uint16_t card_type = 0;
    results.push_back(tq_request(healthy, 1, &card_type));
  }
  const int stopped_calls_done = finished;
  // The reader answers again: the calls still under way end quickly.
  done = true;
  stopped_reader.with_reader([](sim::Reader& r) { r.faults().clear(sim::Fault::silent); });
  for (std::thread& caller : callers) caller.join();
  tq_exit(stopped);
  tq_exit(healthy);

  EXPECT_EQ(results, std::vector<std::int16_t>(kHealthyCalls, TQ_OK));
  EXPECT_EQ(stopped_calls_done, 0)
      << "the healthy reader's calls waited for the stopped reader's calls to run out";
}

}  // namespace
}  // namespace tq::testing
