/*
 * Builds the text in two passes, first the single numbers and ranges, then the commas and the last
 * "and".
 */
#include "messages/sector_list.h"

namespace tqtool {

std::string sector_ranges(const std::vector<int>& sectors) {
  std::vector<std::string> parts;
  for (std::size_t i = 0; i < sectors.size();) {
    std::size_t end = i;
    while (end + 1 < sectors.size() && sectors[end + 1] == sectors[end] + 1) ++end;
    // A difference of 2 is three in a row: 0, 1, 2 gives "0 to 2", but 0, 1 stays "0 and 1".
    if (end - i >= 2) {
      parts.push_back(std::to_string(sectors[i]) + " to " + std::to_string(sectors[end]));
      i = end + 1;
    } else {
      parts.push_back(std::to_string(sectors[i]));
      ++i;
    }
  }
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += i + 1 == parts.size() ? " and " : ", ";
    text += parts[i];
  }
  return text;
}

}  // namespace tqtool
