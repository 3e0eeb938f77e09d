// The line-noise soak: block writes and reads through the simulated reader
// while it corrupts the bytes it sends (each with the given probability),
// counting successes, clean failures (a non-zero status) and silent
// corruptions (0 with wrong data, or a write reported done that did not land
// as written), and every call longer than the link's own bound. Then value
// operations (increment, decrement, their combined forms, restore with
// transfer), each judged by the card model behind the line: applied once,
// not at all, or twice.
//
// The library serves one call at a time within a process, and retries cost
// real time (pauses of 720 ms, time-outs of 1.4 s) spent asleep, so the calls
// are shared among worker processes, each with its own simulated reader; the
// parent starts them, collects their counts through pipes and waits for each
// by its process id.
//
//   line_noise_soak [--calls N] [--value-calls N] [--workers W] [--noise RATE]
//                   [--seed S]
//
// Exit status 0 when there was no silent corruption, no value operation
// applied twice, none reported done but not applied, no call over the bound
// and every worker ran; 1 otherwise; 2 for a wrong command line.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "link_bound.h"
#include "soak_counts.h"
#include "soak_worker.h"

namespace {

using tq::soak::Counts;

// 2,000 writes and 2,000 reads, alternating; 2,000 value operations.
struct Options {
  std::uint64_t calls = 4000;
  std::uint64_t value_calls = 2000;
  int workers = 8;
  double noise = 0.01;
  std::uint32_t seed = 20240517;
};

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    char* end = nullptr;
    if (name == "--calls") {
      options.calls = std::strtoull(argv[i + 1], &end, 10);
    } else if (name == "--value-calls") {
      options.value_calls = std::strtoull(argv[i + 1], &end, 10);
    } else if (name == "--workers") {
      options.workers = static_cast<int>(std::strtol(argv[i + 1], &end, 10));
    } else if (name == "--noise") {
      options.noise = std::strtod(argv[i + 1], &end);
    } else if (name == "--seed") {
      options.seed = static_cast<std::uint32_t>(std::strtoul(argv[i + 1], &end, 10));
    } else {
      return false;
    }
    if (end == nullptr || *end != '\0') return false;
  }
  return argc % 2 == 1 && options.workers >= 1 && options.workers <= 64 && options.noise >= 0.0 &&
         options.noise <= 1.0;
}

struct Worker {
  pid_t pid = -1;
  int from_child = -1;
};

// In the child: runs its share and writes one line of counts, or a line
// starting with "error".
[[noreturn]] void child(const Options& options, int index, int to_parent) {
  tq::soak::WorkerPlan plan;
  plan.calls = options.calls / options.workers +
               (static_cast<std::uint64_t>(index) < options.calls % options.workers ? 1 : 0);
  plan.value_calls =
      options.value_calls / options.workers +
      (static_cast<std::uint64_t>(index) < options.value_calls % options.workers ? 1 : 0);
  plan.noise_rate = options.noise;
  plan.seed = options.seed + static_cast<std::uint32_t>(index);
  Counts counts;
  std::string error;
  const std::string line =
      (tq::soak::run_worker(plan, counts, error) ? counts.to_line() : "error " + error) + "\n";
  const bool written =
      write(to_parent, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  close(to_parent);
  _exit(written ? 0 : 1);
}

std::string read_all(int fd) {
  std::string text;
  char buffer[512];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  close(fd);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(
        stderr,
        "usage: line_noise_soak [--calls N] [--value-calls N] [--workers W] [--noise RATE] "
        "[--seed S]\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();

  // Every worker is forked before any thread exists in this process.
  std::vector<Worker> workers(static_cast<std::size_t>(options.workers));
  for (int i = 0; i < options.workers; ++i) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
      std::perror("pipe");
      return 1;
    }
    const pid_t pid = fork();
    if (pid < 0) {
      std::perror("fork");
      return 1;
    }
    if (pid == 0) {
      close(pipe_ends[0]);
      child(options, i, pipe_ends[1]);
    }
    close(pipe_ends[1]);
    workers[static_cast<std::size_t>(i)] = {pid, pipe_ends[0]};
  }

  Counts total;
  bool every_worker_ran = true;
  for (std::size_t i = 0; i < workers.size(); ++i) {
    const std::string line = read_all(workers[i].from_child);
    int status = 0;
    waitpid(workers[i].pid, &status, 0);
    Counts counts;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !Counts::from_line(line, counts)) {
      std::fprintf(stderr, "worker %zu (pid %d) failed: %s\n", i, static_cast<int>(workers[i].pid),
                   line.empty() ? "no counts" : line.c_str());
      every_worker_ran = false;
      continue;
    }
    total.add(counts);
  }
  const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();

  const std::uint64_t calls = total.reads + total.writes;
  std::printf(
      "line-noise soak: %llu calls (%llu writes, %llu reads), %.1f %% of the reader's bytes "
      "corrupted, %d workers, seed %u\n",
      static_cast<unsigned long long>(calls), static_cast<unsigned long long>(total.writes),
      static_cast<unsigned long long>(total.reads), options.noise * 100, options.workers,
      options.seed);
  std::printf("  successes           %llu\n", static_cast<unsigned long long>(total.successes));
  std::printf("  clean failures      %llu", static_cast<unsigned long long>(total.clean_failures));
  const char* separator = " (";
  for (const auto& [code, count] : total.failure_codes) {
    std::printf("%sstatus %d: %llu", separator, code, static_cast<unsigned long long>(count));
    separator = ", ";
  }
  std::printf("%s\n", total.failure_codes.empty() ? "" : ")");
  std::printf("  silent corruptions  %llu\n",
              static_cast<unsigned long long>(total.silent_corruptions));
  std::printf("  longest call        %llu ms (the link's bound: %llu ms; over it: %llu)\n",
              static_cast<unsigned long long>(total.longest_ms),
              static_cast<unsigned long long>(tq::soak::kExchangeBoundMs),
              static_cast<unsigned long long>(total.over_bound));
  const std::uint64_t all_calls = calls + total.value_calls;
  std::printf(
      "  mean call           %.1f ms; wall time %.1f s\n",
      all_calls == 0 ? 0.0 : static_cast<double>(total.total_ms) / static_cast<double>(all_calls),
      static_cast<double>(wall) / 1000.0);
  const auto count = [](std::uint64_t n) { return static_cast<unsigned long long>(n); };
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

  const bool passed = every_worker_ran && calls == options.calls &&
                      total.value_calls == options.value_calls && total.silent_corruptions == 0 &&
                      total.success_not_applied == 0 && total.applied_twice == 0 &&
                      total.value_wrong == 0 && total.over_bound == 0;
  std::printf("%s\n", passed ? "soak passed" : "soak FAILED");
  return passed ? 0 : 1;
}
