// The line-noise soak: block writes and reads through simulated readers
// while each corrupts the bytes it sends (each with the given probability),
// counting successes, clean failures (a non-zero status) and silent
// corruptions (0 with wrong data, or a write reported done that did not land
// as written), and every call longer than the link's own bound. Then value
// operations (increment, decrement, their combined forms, restore with
// transfer), each judged by the card model behind the line: applied once,
// not at all, or twice.
//
// Each worker process drives two readers (--readers-per-worker) at once, one
// thread each, as a program with two lanes does: one opened with tq_init(),
// the other with tqx_open(). The library runs calls on different ports at the
// same time, each port with its own frame sequence and retries, so one
// reader's noise and retries must never show in the other's calls or on its
// card, and every count is kept per reader. Retries cost real time spent
// asleep (pauses of 720 ms, time-outs of 1.4 s), so the calls are shared
// among several such workers as well; a process for each pair keeps the
// counts of the others when one crashes or ends early. The parent starts
// them, collects one line of counts per reader through a pipe and waits for
// each by its process id.
//
//   line_noise_soak [--calls N] [--value-calls N] [--workers W]
//                   [--readers-per-worker R] [--noise RATE] [--seed S]
//
// Exit status 0 when, on every reader, there was no silent corruption, no
// value operation applied twice, none reported done but not applied, no call
// over the bound, and the reader ran its whole share; 1 otherwise; 2 for a
// wrong command line.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "soak/soak_counts.h"
#include "soak/soak_report.h"
#include "soak/soak_worker.h"

namespace {

using tq::soak::Counts;
using tq::soak::ReaderOutcome;
using tq::soak::ReaderPlan;

// 2,000 writes and 2,000 reads, alternating; 2,000 value operations.
struct Options {
  std::uint64_t calls = 4000;
  std::uint64_t value_calls = 2000;
  int workers = 4;
  int readers_per_worker = 2;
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
    } else if (name == "--readers-per-worker") {
      options.readers_per_worker = static_cast<int>(std::strtol(argv[i + 1], &end, 10));
    } else if (name == "--noise") {
      options.noise = std::strtod(argv[i + 1], &end);
    } else if (name == "--seed") {
      options.seed = static_cast<std::uint32_t>(std::strtoul(argv[i + 1], &end, 10));
    } else {
      return false;
    }
    if (end == nullptr || *end != '\0') return false;
  }
  return argc % 2 == 1 && options.workers >= 1 && options.workers <= 64 &&
         options.readers_per_worker >= 1 && options.readers_per_worker <= 16 &&
         options.noise >= 0.0 && options.noise <= 1.0;
}

// The share of reader `index` (counted over all workers): the calls split as
// evenly as they go, a seed of its own and a card of its own. The first
// reader of each worker is opened the classic way, the others by name, so
// the soak covers both kinds of device side by side.
ReaderPlan reader_plan(const Options& options, int index) {
  const auto readers = static_cast<std::uint64_t>(options.workers) *
                       static_cast<std::uint64_t>(options.readers_per_worker);
  const auto n = static_cast<std::uint64_t>(index);
  ReaderPlan plan;
  plan.calls = options.calls / readers + (n < options.calls % readers ? 1 : 0);
  plan.value_calls = options.value_calls / readers + (n < options.value_calls % readers ? 1 : 0);
  plan.noise_rate = options.noise;
  plan.seed = options.seed + static_cast<std::uint32_t>(index);
  plan.card_uid = {0x11, 0x22, static_cast<std::uint8_t>(0x33 + index / 256),
                   static_cast<std::uint8_t>(0x44 + index % 256)};
  plan.classic_open = index % options.readers_per_worker == 0;
  return plan;
}

struct Worker {
  pid_t pid = -1;
  int from_child = -1;
};

// In the child: runs its readers and writes one line per reader, in order:
// its counts, or "error" and the reason it did not run.
[[noreturn]] void child(const Options& options, int worker, int to_parent) {
  std::vector<ReaderPlan> plans;
  for (int r = 0; r < options.readers_per_worker; ++r) {
    plans.push_back(reader_plan(options, worker * options.readers_per_worker + r));
  }
  std::string text;
  for (const tq::soak::ReaderResult& result : tq::soak::run_worker(plans)) {
    text += (result.ran ? result.counts.to_line() : "error " + result.error) + "\n";
  }
  const bool written =
      write(to_parent, text.data(), text.size()) == static_cast<ssize_t>(text.size());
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

// The readers of one worker from its lines; a worker that did not end
// normally leaves every one of its readers not run, whatever it wrote.
void collect(const Options& options, int worker, const std::string& text, bool ended_normally,
             const std::string& how_it_ended, std::vector<ReaderOutcome>& readers) {
  std::istringstream lines(text);
  for (int r = 0; r < options.readers_per_worker; ++r) {
    const ReaderPlan plan = reader_plan(options, worker * options.readers_per_worker + r);
    ReaderOutcome outcome;
    outcome.worker = worker;
    outcome.reader = r;
    outcome.classic_open = plan.classic_open;
    std::string line;
    const bool got_line = static_cast<bool>(std::getline(lines, line));
    if (!ended_normally) {
      outcome.error = how_it_ended;
    } else if (!got_line) {
      outcome.error = "no counts";
    } else if (line.rfind("error ", 0) == 0) {
      outcome.error = line.substr(6);
    } else if (!Counts::from_line(line, outcome.counts)) {
      outcome.error = "unreadable counts: " + line;
    } else {
      outcome.ran = true;
    }
    outcome.passed = outcome.ran && outcome.counts.passes() &&
                     outcome.counts.reads + outcome.counts.writes == plan.calls &&
                     outcome.counts.value_calls == plan.value_calls;
    readers.push_back(outcome);
  }
}

std::string how_it_ended(pid_t pid, int status) {
  char text[96];
  if (WIFEXITED(status)) {
    std::snprintf(text, sizeof text, "worker pid %d exited with %d", static_cast<int>(pid),
                  WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    std::snprintf(text, sizeof text, "worker pid %d ended by signal %d", static_cast<int>(pid),
                  WTERMSIG(status));
  } else {
    std::snprintf(text, sizeof text, "worker pid %d ended with status %d", static_cast<int>(pid),
                  status);
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: line_noise_soak [--calls N] [--value-calls N] [--workers W] "
                 "[--readers-per-worker R] [--noise RATE] [--seed S]\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();

  // Every worker is forked before any thread exists in this process; each
  // starts its own threads.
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

  std::vector<ReaderOutcome> readers;
  for (int i = 0; i < options.workers; ++i) {
    const Worker& worker = workers[static_cast<std::size_t>(i)];
    const std::string text = read_all(worker.from_child);
    int status = 0;
    waitpid(worker.pid, &status, 0);
    const bool ended_normally = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    collect(options, i, text, ended_normally, how_it_ended(worker.pid, status), readers);
  }
  const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();

  Counts total;
  bool every_reader_passed = true;
  for (const ReaderOutcome& reader : readers) {
    if (reader.ran) total.add(reader.counts);
    every_reader_passed = every_reader_passed && reader.passed;
  }
  const bool passed = every_reader_passed && total.reads + total.writes == options.calls &&
                      total.value_calls == options.value_calls && total.passes();

  const tq::soak::SoakShape shape{options.calls,   options.value_calls,
                                  options.workers, options.readers_per_worker,
                                  options.noise,   options.seed};
  tq::soak::print_report(shape, readers, total, static_cast<double>(wall) / 1000.0, passed);
  return passed ? 0 : 1;
}
