/*
 * Prints the outcome of a soak to standard output in three steps: the totals of the whole run, a
 * table with one row per reader, and a closing verdict. The numbers arrive already counted in
 * Counts, and the code here adds only sums, a mean and a percentage. It judges nothing: the "must
 * be 0" notes are plain text, and both the verdict and each row's FAILED mark come from flags the
 * caller has set.
 */
#include "soak/soak_report.h"

#include <cstdio>

#include "soak/link_bound.h"

namespace tq::soak {
namespace {

// The 64-bit type is unsigned long on some systems and unsigned long long on others, while %llu
// takes exactly the latter. Passing each counter through here keeps the printf arguments matched
// to their formats on both.
unsigned long long count(std::uint64_t n) {
  return static_cast<unsigned long long>(n);
}

void print_totals(const SoakShape& shape, const Counts& total, double wall_s) {
  const std::uint64_t calls = total.reads + total.writes;
  // The noise is held as a fraction and shown as a percentage, so 0.02 prints as 2.0 %.
  std::printf(
      "line-noise soak: %llu calls (%llu writes, %llu reads), %.1f %% of the reader's bytes "
      "corrupted, %d workers of %d reader%s each (one thread per reader), seed %u\n",
      count(calls), count(total.writes), count(total.reads), shape.noise * 100, shape.workers,
      shape.readers_per_worker, shape.readers_per_worker == 1 ? "" : "s", shape.seed);
  std::printf("  successes           %llu\n", count(total.successes));
  std::printf("  clean failures      %llu", count(total.clean_failures));
  // The first status opens the bracket and later ones follow a comma: counts of 5 for status 2 and
  // 1 for status 7 give " (status 2: 5, status 7: 1)". With no failures the loop prints nothing,
  // so the closing bracket below is left out as well.
  const char* separator = " (";
  for (const auto& [code, n] : total.failure_codes) {
    std::printf("%sstatus %d: %llu", separator, code, count(n));
    separator = ", ";
  }
  std::printf("%s\n", total.failure_codes.empty() ? "" : ")");
  std::printf("  silent corruptions  %llu\n", count(total.silent_corruptions));
  std::printf("  longest call        %llu ms (the link's bound: %llu ms; over it: %llu)\n",
              count(total.longest_ms), count(kExchangeBoundMs), count(total.over_bound));
  // The mean is taken over block calls and value calls together: 900 ms over 200 block and 100
  // value calls gives 3.0 ms. A run without calls shows 0.0 instead of dividing by zero.
  const std::uint64_t all_calls = calls + total.value_calls;
  std::printf(
      "  mean call           %.1f ms; wall time %.1f s\n",
      all_calls == 0 ? 0.0 : static_cast<double>(total.total_ms) / static_cast<double>(all_calls),
      wall_s);
  std::printf(
      "value operations: %llu (increment, decrement, combined increment and decrement, "
      "restore with transfer)\n",
      count(total.value_calls));
  std::printf("  applied once, reported done      %llu\n", count(total.value_successes));
  std::printf("  not applied, reported failed     %llu\n", count(total.value_clean_failures));
  std::printf("  applied once, reported failed    %llu\n", count(total.failed_but_applied));
  std::printf("  not applied, reported done       %llu (must be 0)\n",
              count(total.success_not_applied));
  std::printf("  applied twice                    %llu (must be 0)\n", count(total.applied_twice));
  std::printf("  anything else                    %llu (must be 0)\n", count(total.value_wrong));
  std::printf("  failures by status              ");
  for (const auto& [code, n] : total.value_failure_codes) std::printf(" %d: %llu;", code, count(n));
  std::printf("\n");
}

// The columns follow the totals above: block calls, then value operations
// as applied once or not at all, each reported done or failed.
void print_readers(const std::vector<ReaderOutcome>& readers) {
  std::printf("%-23s%-47s%s\n", "per reader", "block calls", "value operations");
  // These widths must stay in step with the row format below. There the two leading spaces and the
  // 21-wide label fill the first 23 columns, and the 7-wide number with " ms" fills the 10 of
  // "longest".
  std::printf("%23s%6s%10s%7s%7s%10s%5s%9s%10s%12s%12s%10s%6s%5s\n", "", "calls", "successes",
              "failed", "silent", "longest", "over", "calls", "once,done", "none,failed",
              "once,failed", "none,done", "twice", "else");
  for (const ReaderOutcome& reader : readers) {
    char label[40];
    // A label such as "worker 0.1 tqx_open" takes 19 of the 21 columns, so two more digits fit
    // before the row shifts to the right.
    std::snprintf(label, sizeof label, "worker %d.%d %s", reader.worker, reader.reader,
                  reader.classic_open ? "tq_init" : "tqx_open");
    // A reader that did not run gets its reason in place of numbers, and its row says FAILED
    // without looking at the passed flag.
    if (!reader.ran) {
      std::printf("  %-21sdid not run: %s  FAILED\n", label,
                  reader.error.empty() ? "no counts" : reader.error.c_str());
      continue;
    }
    const Counts& c = reader.counts;
    std::printf(
        "  %-21s%6llu%10llu%7llu%7llu%7llu ms%5llu%9llu%10llu%12llu%12llu%10llu%6llu%5llu%s\n",
        label, count(c.reads + c.writes), count(c.successes), count(c.clean_failures),
        count(c.silent_corruptions), count(c.longest_ms), count(c.over_bound), count(c.value_calls),
        count(c.value_successes), count(c.value_clean_failures), count(c.failed_but_applied),
        count(c.success_not_applied), count(c.applied_twice), count(c.value_wrong),
        reader.passed ? "" : "  FAILED");
  }
}

}  // namespace

void print_report(const SoakShape& shape, const std::vector<ReaderOutcome>& readers,
                  const Counts& total, double wall_s, bool passed) {
  print_totals(shape, total, wall_s);
  print_readers(readers);
  std::printf("%s\n", passed ? "soak passed" : "soak FAILED");
}

}  // namespace tq::soak
