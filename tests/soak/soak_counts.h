// What the line-noise soak counts, per reader and in all.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace tq::soak {

struct Counts {
  std::uint64_t reads = 0;
  std::uint64_t writes = 0;
  std::uint64_t successes = 0;
  // A non-zero status: the call said it failed.
  std::uint64_t clean_failures = 0;
  // 0 returned with data that is not the block's, or a write reported done
  // whose block does not hold what was written.
  std::uint64_t silent_corruptions = 0;
  // Calls that took longer than the link's own bound.
  std::uint64_t over_bound = 0;
  std::uint64_t longest_ms = 0;
  std::uint64_t total_ms = 0;
  std::map<int, std::uint64_t> failure_codes;  // status -> how many

  // Value operations, each judged by the value block in the card model
  // behind the noisy line: applied once, not at all, or twice.
  std::uint64_t value_calls = 0;
  std::uint64_t value_successes = 0;                 // 0, applied once
  std::uint64_t value_clean_failures = 0;            // non-zero, not applied
  std::uint64_t failed_but_applied = 0;              // non-zero, applied once
  std::uint64_t success_not_applied = 0;             // 0, not applied: must stay 0
  std::uint64_t applied_twice = 0;                   // must stay 0
  std::uint64_t value_wrong = 0;                     // the block holds anything else
  std::map<int, std::uint64_t> value_failure_codes;  // status -> how many

  // No silent corruption, no value operation applied twice, reported done
  // but not applied or leaving anything else, and no call over the bound.
  bool passes() const;
  void add(const Counts& other);
  // One line of text, and back; for the pipe from a worker to the parent.
  std::string to_line() const;
  static bool from_line(const std::string& line, Counts& counts);
};

}  // namespace tq::soak
