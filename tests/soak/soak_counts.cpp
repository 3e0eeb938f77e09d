/*
 * Merges the soak's tallies, judges them and carries them between processes as text. A worker
 * turns each reader's counts into a line with to_line(); the parent restores them with from_line()
 * and sums them with add(). passes() is then applied to single readers and to the total. The line
 * holds bare numbers without labels, so to_line() and from_line() must list the fields in the same
 * order.
 */
#include "soak/soak_counts.h"

#include <algorithm>
#include <sstream>

namespace tq::soak {

// Clean failures and failed_but_applied do not count against a run, as noise may make calls fail.
// Counts that are all zero pass too, so the caller must check the number of calls itself.
bool Counts::passes() const {
  return silent_corruptions == 0 && success_not_applied == 0 && applied_twice == 0 &&
         value_wrong == 0 && over_bound == 0;
}

void Counts::add(const Counts& other) {
  reads += other.reads;
  writes += other.writes;
  successes += other.successes;
  clean_failures += other.clean_failures;
  silent_corruptions += other.silent_corruptions;
  over_bound += other.over_bound;
  // The longest call is a maximum, not a sum.
  longest_ms = std::max(longest_ms, other.longest_ms);
  total_ms += other.total_ms;
  // A code not seen before starts at 0: {5: 2} plus {5: 1, 7: 3} gives {5: 3, 7: 3}.
  for (const auto& [code, count] : other.failure_codes) failure_codes[code] += count;
  value_calls += other.value_calls;
  value_successes += other.value_successes;
  value_clean_failures += other.value_clean_failures;
  failed_but_applied += other.failed_but_applied;
  success_not_applied += other.success_not_applied;
  applied_twice += other.applied_twice;
  value_wrong += other.value_wrong;
  for (const auto& [code, count] : other.value_failure_codes) value_failure_codes[code] += count;
}

std::string Counts::to_line() const {
  std::ostringstream out;
  out << reads << ' ' << writes << ' ' << successes << ' ' << clean_failures << ' '
      << silent_corruptions << ' ' << over_bound << ' ' << longest_ms << ' ' << total_ms << ' '
      << value_calls << ' ' << value_successes << ' ' << value_clean_failures << ' '
      << failed_but_applied << ' ' << success_not_applied << ' ' << applied_twice << ' '
      << value_wrong << ' ' << failure_codes.size();
  // The map's size goes out ahead of its pairs, so the reader knows where they end: {5: 2, 7: 3}
  // is sent as "2 5 2 7 3".
  for (const auto& [code, count] : failure_codes) out << ' ' << code << ' ' << count;
  out << ' ' << value_failure_codes.size();
  for (const auto& [code, count] : value_failure_codes) out << ' ' << code << ' ' << count;
  return out.str();
}

bool Counts::from_line(const std::string& line, Counts& counts) {
  std::istringstream in(line);
  std::size_t codes = 0;
  in >> counts.reads >> counts.writes >> counts.successes >> counts.clean_failures >>
      counts.silent_corruptions >> counts.over_bound >> counts.longest_ms >> counts.total_ms >>
      counts.value_calls >> counts.value_successes >> counts.value_clean_failures >>
      counts.failed_but_applied >> counts.success_not_applied >> counts.applied_twice >>
      counts.value_wrong >> codes;
  // Testing the stream as well ends the loop at the first unreadable number, however large the
  // announced size.
  for (std::size_t i = 0; i < codes && in; ++i) {
    int code = 0;
    std::uint64_t count = 0;
    in >> code >> count;
    counts.failure_codes[code] = count;
  }
  in >> codes;
  for (std::size_t i = 0; i < codes && in; ++i) {
    int code = 0;
    std::uint64_t count = 0;
    in >> code >> count;
    counts.value_failure_codes[code] = count;
  }
  // Reaching the end of the line on the last number does not fail the stream; a missing or
  // malformed number does. After a false return, counts may be partly filled.
  return static_cast<bool>(in);
}

}  // namespace tq::soak
