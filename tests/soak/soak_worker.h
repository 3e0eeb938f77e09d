// One worker process of the line-noise soak: several simulated readers at
// once, one thread each, through the one library of the process; the reader
// whose plan says so is opened the classic way, the others by name.
#pragma once

#include <string>
#include <vector>

#include "soak/soak_counts.h"
#include "soak/soak_reader.h"

namespace tq::soak {

struct ReaderResult {
  bool ran = false;  // reached before the noise, and in step after it
  Counts counts;
  std::string error;  // why not, when it did not run
};

// Runs one thread per plan and gives each reader's result, in plan order,
// once every thread has ended.
std::vector<ReaderResult> run_worker(const std::vector<ReaderPlan>& plans);

}  // namespace tq::soak
