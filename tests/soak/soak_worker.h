// One worker of the line-noise soak: its own simulated reader on its own
// pty, and the library in its own process (the library serves one call at a
// time within a process), alternating block writes and reads of sector 1
// while the reader's answers are corrupted at the given rate; then value
// operations on the value blocks 5 and 6 of the same sector.
#pragma once

#include <cstdint>
#include <string>

#include "soak_counts.h"

namespace tq::soak {

struct WorkerPlan {
  std::uint64_t calls = 0;
  std::uint64_t value_calls = 0;
  double noise_rate = 0.0;
  std::uint32_t seed = 0;
};

// False with the reason when the reader could not be started or reached
// before the noise was switched on.
bool run_worker(const WorkerPlan& plan, Counts& counts, std::string& error);

}  // namespace tq::soak
