// Readers driven as an application with several readers drives them: one
// thread per reader, each calling its exchange again and again from the same
// moment until a window of time has passed. The call under way when the
// window closes is finished and counted, so the window's wall time runs to
// the last thread's end.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "process_figures.h"

namespace tq::bench {

// Every call's time on one reader, over all the windows it ran in.
struct ReaderCalls {
  std::vector<double> seconds;
  std::uint64_t failures = 0;
  // How long after the others this reader's thread makes its first call in
  // a window: long enough, and it finds the others' calls under way.
  std::chrono::milliseconds late{0};
};

// What the windows added up to.
struct WindowTotals {
  double wall = 0;
  double process_cpu = 0;  // every thread of the process: simulators included
  double threads_cpu = 0;  // the readers' threads alone
  std::uint64_t exchanges = 0;
  std::uint64_t failures = 0;
  MachineTicks machine;  // the whole machine's, over the windows
  SchedTimes sched;      // the process's threads, on a processor and waiting for one

  double per_second() const { return wall > 0 ? static_cast<double>(exchanges) / wall : 0; }
  double us_each(double seconds) const {
    return exchanges > 0 ? seconds / static_cast<double>(exchanges) * 1e6 : 0;
  }
  // The share of the processors the process kept busy.
  double busy(int cores) const { return wall > 0 ? process_cpu / (wall * cores) : 0; }
  // The processors the process's threads asked for, running or ready to run:
  // above 1, threads wait for a processor.
  double demand(int cores) const {
    return wall > 0 ? (sched.run + sched.wait) / (wall * cores) : 0;
  }
  // The share of the machine's processors busy with anything.
  double machine_busy() const { return machine.total > 0 ? machine.busy / machine.total : 0; }
};

// Runs exchange(i) on one thread per reader i (calls.size() of them) for
// `window`, adding each call's time to calls[i] and the window to totals; a
// call that returns false counts as a failure. `midway`, when given, runs on
// the calling thread halfway through the window.
void run_window(std::vector<ReaderCalls>& calls, std::chrono::milliseconds window,
                const std::function<bool(std::size_t)>& exchange, WindowTotals& totals,
                const std::function<void()>& midway = {});

// The value below which `fraction` of the values lie (nearest rank); 0 for
// none.
double percentile(std::vector<double> values, double fraction);

// Each reader's p50 and p99, summed up over the readers that made calls.
struct LatencySpread {
  double p50_median = 0;  // the middle reader's p50
  double p50_worst = 0;   // the highest p50 of any reader
  double p99_median = 0;  // the middle reader's p99
  double p99_worst = 0;   // the highest p99 of any reader
  double longest = 0;     // the longest call of any reader
};
LatencySpread latency_spread(const std::vector<ReaderCalls>& calls);

}  // namespace tq::bench
