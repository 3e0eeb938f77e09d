// The line-noise soak's report: the counts of all readers together, then
// one row per reader, so a fault shows which reader it came from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "soak/soak_counts.h"

namespace tq::soak {

struct SoakShape {
  std::uint64_t calls = 0;
  std::uint64_t value_calls = 0;
  int workers = 0;
  int readers_per_worker = 0;
  double noise = 0.0;
  std::uint32_t seed = 0;
};

struct ReaderOutcome {
  int worker = 0;
  int reader = 0;             // within its worker
  bool classic_open = false;  // opened with tq_init(), else with tqx_open()
  bool ran = false;
  Counts counts;
  std::string error;    // why it did not run
  bool passed = false;  // ran its whole share with no fault
};

void print_report(const SoakShape& shape, const std::vector<ReaderOutcome>& readers,
                  const Counts& total, double wall_s, bool passed);

}  // namespace tq::soak
