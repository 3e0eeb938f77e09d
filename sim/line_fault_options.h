// tqsim's faults on the command line: line noise for the whole line, and the
// link faults of each station, so that an application can be tried against
// a bad line.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "reader/line_faults.h"

namespace tq::sim {

struct FaultSetting {
  Fault fault;
  int times = kUntilCleared;  // firings, or kUntilCleared
};

struct LineFaultOptions {
  double noise_percent = 0.0;  // of the bytes, both directions
  std::uint32_t noise_seed = 1;
  // Per station, in the order of the stations.
  std::vector<std::vector<FaultSetting>> station_faults{{}};
};

// Takes one option that belongs to the faults: true when `arg` was one (with
// `value` fetching its value), false when it is another option; on a wrong
// value the result is true and `error` says why.
bool parse_fault_option(const std::string& arg,
                        const std::function<std::optional<std::string>()>& value,
                        LineFaultOptions& faults, std::string& error);
// A new station begins: the faults that follow are its own.
inline void begin_fault_station(LineFaultOptions& faults) {
  faults.station_faults.emplace_back();
}

// The lines of --help for them.
std::string fault_options_help();

// Arms them on a reader: the station's faults and the line's noise.
void arm_faults(Faults& faults, const LineFaultOptions& options, std::size_t station);

}  // namespace tq::sim
