// Sector numbers as a person reads them in a report.
#pragma once

#include <string>
#include <vector>

namespace tqtool {

// "3", "0 and 2", "0 to 4, 6 and 9 to 15" for sorted numbers; runs of three
// or more are joined with "to".
std::string sector_ranges(const std::vector<int>& sectors);

}  // namespace tqtool
