#include "soak/soak_worker.h"

#include <stdlib.h>

#include <cstddef>
#include <latch>
#include <memory>
#include <thread>

#include "simulator.h"

namespace tq::soak {

std::vector<ReaderResult> run_worker(const std::vector<ReaderPlan>& plans) {
  std::vector<ReaderResult> results(plans.size());
  // The readers start, and the classic one is named, before any thread of
  // ours calls the library, which reads the environment during its calls.
  std::vector<std::unique_ptr<sim::Simulator>> simulators;
  std::ptrdiff_t started = 0;
  for (std::size_t i = 0; i < plans.size(); ++i) {
    simulators.push_back(simulated_reader(plans[i]));
    if (!simulators[i]->start()) {
      results[i].error = "the simulated reader did not start: " + simulators[i]->error();
      continue;
    }
    ++started;
    if (plans[i].classic_open) setenv("TQ_COM1", simulators[i]->path().c_str(), 1);
  }

  std::latch noise_start(started);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < plans.size(); ++i) {
    if (!simulators[i]->running()) continue;
    threads.emplace_back([&plans, &simulators, &results, &noise_start, i] {
      ReaderResult& result = results[i];
      result.ran = run_reader(plans[i], *simulators[i], noise_start, result.counts, result.error);
    });
  }
  for (std::thread& thread : threads) thread.join();
  return results;
}

}  // namespace tq::soak
