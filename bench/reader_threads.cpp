/*
 * Drives one thread per reader through a timed window, then reduces the recorded call times to
 * percentiles. In run_window each reader thread writes only to its own index of the shared
 * vectors, and the calling thread reads those slots after the joins, so they need no lock. Results
 * are added to calls and totals, never reset, so repeated windows accumulate. The exchange runs on
 * several threads at once and must allow that for different readers.
 */
#include "reader_threads.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <latch>
#include <thread>

namespace tq::bench {

void run_window(std::vector<ReaderCalls>& calls, std::chrono::milliseconds window,
                const std::function<bool(std::size_t)>& exchange, WindowTotals& totals,
                const std::function<void()>& midway) {
  using Clock = std::chrono::steady_clock;
  std::atomic<bool> closed{false};
  std::atomic<std::uint64_t> exchanges{0};
  std::atomic<std::uint64_t> failures{0};
  std::vector<double> thread_cpu(calls.size(), 0.0);
  // The readers' threads end with the window, taking their statistics with
  // them: each gives its own, the lasting threads are read before and after.
  std::vector<SchedTimes> thread_sched(calls.size());
  // Read before the reader threads exist and again after they are joined, so the difference leaves
  // them out and their own readings are not counted twice.
  const SchedTimes lasting_start = live_threads_sched();
  // Every thread starts when the last has been made, so that the first
  // readers do not run alone for a while.
  std::latch ready(static_cast<std::ptrdiff_t>(calls.size() + 1));
  std::vector<std::thread> threads;
  threads.reserve(calls.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    threads.emplace_back([&, i] {
      ready.arrive_and_wait();
      if (calls[i].late.count() > 0) std::this_thread::sleep_for(calls[i].late);
      const double cpu_start = thread_cpu_seconds();
      std::uint64_t good = 0;
      std::uint64_t bad = 0;
      // Relaxed order is enough: the flag only ends the loop, and the joins make the results
      // visible.
      while (!closed.load(std::memory_order_relaxed)) {
        const auto start = Clock::now();
        const bool ok = exchange(i);
        // Failed calls are timed too, so the good ones number seconds.size() less failures.
        calls[i].seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        ++(ok ? good : bad);
      }
      calls[i].failures += bad;
      thread_cpu[i] = thread_cpu_seconds() - cpu_start;
      thread_sched[i] = this_thread_sched();
      exchanges += good;
      failures += bad;
    });
  }
  const double cpu_start = process_cpu_seconds();
  const MachineTicks machine_start = machine_ticks();
  ready.arrive_and_wait();
  const auto start = Clock::now();
  // Both sleeps aim at times fixed from start, so midway's own run does not lengthen the window
  // unless it outlasts the second half.
  if (midway) {
    std::this_thread::sleep_until(start + window / 2);
    midway();
  }
  std::this_thread::sleep_until(start + window);
  closed = true;
  for (std::thread& thread : threads) thread.join();
  totals.wall += std::chrono::duration<double>(Clock::now() - start).count();
  totals.process_cpu += process_cpu_seconds() - cpu_start;
  const MachineTicks machine_end = machine_ticks();
  totals.machine.busy += machine_end.busy - machine_start.busy;
  totals.machine.total += machine_end.total - machine_start.total;
  for (double seconds : thread_cpu) totals.threads_cpu += seconds;
  const SchedTimes lasting_end = live_threads_sched();
  totals.sched.run += lasting_end.run - lasting_start.run;
  totals.sched.wait += lasting_end.wait - lasting_start.wait;
  for (const SchedTimes& thread : thread_sched) {
    totals.sched.run += thread.run;
    totals.sched.wait += thread.wait;
  }
  totals.exchanges += exchanges;
  totals.failures += failures;
}

double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // For 10 values, fraction 0.5 gives rank 5, index 4, and 0.99 gives ceil(9.9) = 10, index 9; the
  // clamp lifts a fraction of 0 to rank 1.
  const auto rank =
      static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

LatencySpread latency_spread(const std::vector<ReaderCalls>& calls) {
  LatencySpread spread;
  std::vector<double> p50s;
  std::vector<double> p99s;
  for (const ReaderCalls& reader : calls) {
    // A reader that made no call would put a 0 among the percentiles and pull the medians down.
    if (reader.seconds.empty()) continue;
    const double p50 = percentile(reader.seconds, 0.50);
    p50s.push_back(p50);
    spread.p50_worst = std::max(spread.p50_worst, p50);
    const double p99 = percentile(reader.seconds, 0.99);
    p99s.push_back(p99);
    spread.p99_worst = std::max(spread.p99_worst, p99);
    spread.longest =
        std::max(spread.longest, *std::max_element(reader.seconds.begin(), reader.seconds.end()));
  }
  // With an even number of readers this takes the lower middle one: the second smallest of 4.
  spread.p50_median = percentile(p50s, 0.50);
  spread.p99_median = percentile(p99s, 0.50);
  return spread;
}

}  // namespace tq::bench
