// Several readers in one process, as an application with several lanes or
// turnstiles drives them: one simulated reader and one thread per reader,
// each thread calling tq_read on its own device (opened with tqx_open) in a
// loop. The baselines run in the same process between the library's rounds,
// so a busy machine slows both alike.
//
//   BM_Unpaced/N        N readers on plain pseudo-terminals, against N
//                       minimal hosts that talk the link themselves with no
//                       lock (vs_minimal: the library's total over theirs),
//                       and what holds the total back when it stops growing:
//                       the processor (threads ready to run outnumber the
//                       processors, and the process gets what the minimal
//                       hosts get of them) or waiting.
//   BM_Paced/N          N readers each behind a line paced at 9600 baud,
//                       against reader 0 alone on its line (vs_one: N
//                       readers' total over one reader's).
//   BM_StoppedNeighbours/N
//                       one healthy reader beside N that stopped answering:
//                       the healthy reader's longest call and p99.
//   BM_FortyReaders     how many of 40 readers one process opens and reads.
//
// Counters (figures and ratios, never pass or fail): readers opened, total
// exchanges per second, each reader's p50 and p99 (the middle reader's p50
// and p99, the worst reader's p50 and p99), processor time per exchange of
// the whole process (simulators included: cpu_us) and of the readers'
// threads alone (host_cpu_us), the share of the processors the process kept
// busy (cpu_busy) and asked for (cpu_demand), the share of the machine busy
// with anything, other users included (machine_busy), open descriptors and
// resident memory while the readers read, and what the library's readers
// add to them each.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "library_readers.h"
#include "minimal_host.h"
#include "paced_line.h"
#include "process_figures.h"
#include "reader_threads.h"
#include "simulator.h"

namespace {

using namespace std::chrono_literals;
using tq::bench::LibraryReaders;
using tq::bench::ReaderCalls;
using tq::bench::WindowTotals;

constexpr std::int32_t kUnpacedBaud = 115200;
constexpr std::int32_t kPacedBaud = 9600;
// Short windows, taken in turns: a round is one window of each side.
constexpr auto kUnpacedWindow = 250ms;
constexpr int kUnpacedRounds = 4;
constexpr auto kPacedWindow = 1000ms;
constexpr int kPacedRounds = 3;
constexpr auto kAloneWindow = 300ms;
constexpr auto kStoppedWindow = 3000ms;
constexpr auto kHealthyLate = 100ms;
constexpr auto kFortyWindow = 500ms;
// The longest a minimal host waits for a byte, in tenths of a second.
constexpr cc_t kMinimalDeadline = 20;
// cpu_busy from which the processor is named as the limit, and the share of
// the minimal hosts' that counts as near it.
constexpr double kSaturated = 0.9;
constexpr double kNearMinimal = 0.8;

// Simulated readers, each on its own pty with a thread of its own.
class Simulators {
 public:
  bool start(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      sims_.push_back(std::make_unique<tq::sim::Simulator>());
      if (!sims_.back()->start()) return false;
    }
    return true;
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> paths;
    for (const auto& sim : sims_) paths.push_back(sim->path());
    return paths;
  }
  tq::sim::Simulator& operator[](std::size_t i) { return *sims_[i]; }

 private:
  std::vector<std::unique_ptr<tq::sim::Simulator>> sims_;
};

// Gives the reads of a minimal host on the pty at `path` a deadline of
// `deciseconds`, through a descriptor of its own (the line settings belong
// to the terminal, not to a descriptor): the host has no time-outs, and a
// byte lost under a busy machine would hold its thread, and the benchmark,
// for ever. A read that runs out fails the exchange, which then counts as
// a failure; while bytes flow, a read returns as soon as one has come, as
// before.
bool give_reads_a_deadline(const std::string& path, cc_t deciseconds) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  termios tio{};
  bool done = tcgetattr(fd, &tio) == 0;
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = deciseconds;
  done = done && tcsetattr(fd, TCSANOW, &tio) == 0;
  close(fd);
  return done;
}

// Descriptors and memory while the readers read, against before the
// library opened them.
struct Footprint {
  int fds_before = 0;
  double rss_before = 0;
  int fds = 0;
  double rss = 0;

  void before() {
    fds_before = tq::bench::open_descriptors();
    rss_before = tq::bench::resident_kib();
  }
  void during() {
    fds = std::max(fds, tq::bench::open_descriptors());
    rss = std::max(rss, tq::bench::resident_kib());
  }
  void report(benchmark::State& state, std::size_t readers) const {
    const double each = readers > 0 ? 1.0 / static_cast<double>(readers) : 0;
    state.counters["fds"] = fds;
    state.counters["fds_each"] = (fds - fds_before) * each;
    state.counters["rss_mib"] = rss / 1024;
    state.counters["rss_kib_each"] = (rss - rss_before) * each;
  }
};

void report_latency(benchmark::State& state, const std::vector<ReaderCalls>& calls) {
  const tq::bench::LatencySpread spread = tq::bench::latency_spread(calls);
  state.counters["p50_ms"] = spread.p50_median * 1e3;
  state.counters["p50_worst_ms"] = spread.p50_worst * 1e3;
  state.counters["p99_ms"] = spread.p99_median * 1e3;
  state.counters["p99_worst_ms"] = spread.p99_worst * 1e3;
}

void report_load(benchmark::State& state, const WindowTotals& totals, int cores) {
  state.counters["per_s"] = totals.per_second();
  state.counters["cpu_us"] = totals.us_each(totals.process_cpu);
  state.counters["host_cpu_us"] = totals.us_each(totals.threads_cpu);
  state.counters["cpu_busy"] = totals.busy(cores);
  state.counters["cpu_demand"] = totals.demand(cores);
  state.counters["machine_busy"] = totals.machine_busy();
  state.counters["failures"] = static_cast<double>(totals.failures);
}

// What holds the total back. The processor, when the readers' threads ask
// for more of it than there is (cpu_demand of 1 or more) and the process
// gets as much of it as it can: cpu_busy at 0.9, or, on a machine shared
// with other work, near what the lock-free minimal hosts get in the same run
// with far more threads ready to run (the system's pty work runs in kernel
// workers, charged to no process, so cpu_busy stays short of 1 even then).
// Else the calls wait: for the line, or for each other.
std::string limit(const WindowTotals& library, const WindowTotals& minimal, int cores) {
  const bool asks = library.demand(cores) >= 1.0;
  const bool gets = library.busy(cores) >= kSaturated ||
                    library.busy(cores) >= kNearMinimal * minimal.busy(cores);
  return asks && gets ? "processor" : "not the processor, the calls wait";
}

std::string opened_text(const LibraryReaders& readers, std::size_t wanted) {
  std::string text = std::to_string(readers.opened()) + " of " + std::to_string(wanted) + " opened";
  if (readers.first_refusal() != 0) {
    text += " (first refusal " + std::to_string(readers.first_refusal()) + ")";
  }
  return text;
}

void BM_Unpaced(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const int cores = tq::bench::usable_cores();
  Simulators for_library;
  Simulators for_minimal;
  if (!for_library.start(count) || !for_minimal.start(count)) {
    state.SkipWithError("a simulated reader did not start");
    return;
  }
  // The minimal hosts' cards are made readable through the library before
  // it opens its own readers, so that every handle it has goes to them.
  std::vector<std::unique_ptr<tq::bench::MinimalHost>> hosts;
  for (const std::string& path : for_minimal.paths()) {
    hosts.push_back(std::make_unique<tq::bench::MinimalHost>(tq::bench::HostForm::frame_per_write));
    if (!tq::bench::prepare_for_other_host(path, kUnpacedBaud) ||
        !hosts.back()->open_device(path) || !give_reads_a_deadline(path, kMinimalDeadline)) {
      state.SkipWithError("a minimal host could not reach its card");
      return;
    }
  }
  Footprint footprint;
  footprint.before();
  LibraryReaders readers;
  readers.open(for_library.paths(), kUnpacedBaud);
  if (readers.opened() == 0) {
    state.SkipWithError(("the library opened no reader: " + opened_text(readers, count)).c_str());
    return;
  }

  std::vector<ReaderCalls> library_calls(readers.opened());
  std::vector<ReaderCalls> minimal_calls(count);
  WindowTotals library;
  WindowTotals minimal;
  const auto library_read = [&readers](std::size_t i) { return readers.read(i); };
  const auto minimal_read = [&hosts](std::size_t i) {
    std::array<std::uint8_t, 16> block{};
    return hosts[i]->read_block(4, block);
  };
  for (auto _ : state) {
    tq::bench::run_window(library_calls, kUnpacedWindow, library_read, library,
                          [&footprint] { footprint.during(); });
    tq::bench::run_window(minimal_calls, kUnpacedWindow, minimal_read, minimal);
  }

  state.counters["readers"] = static_cast<double>(readers.opened());
  report_load(state, library, cores);
  report_latency(state, library_calls);
  footprint.report(state, readers.opened());
  state.counters["minimal_per_s"] = minimal.per_second();
  state.counters["vs_minimal"] =
      minimal.per_second() > 0 ? library.per_second() / minimal.per_second() : 0;
  state.counters["minimal_p50_ms"] = tq::bench::latency_spread(minimal_calls).p50_median * 1e3;
  state.counters["minimal_cpu_us"] = minimal.us_each(minimal.process_cpu);
  state.counters["minimal_failures"] = static_cast<double>(minimal.failures);
  state.counters["minimal_cpu_busy"] = minimal.busy(cores);
  state.counters["minimal_cpu_demand"] = minimal.demand(cores);
  state.counters["cpu_vs_minimal"] =
      minimal.busy(cores) > 0 ? library.busy(cores) / minimal.busy(cores) : 0;
  state.SetLabel(opened_text(readers, count) + "; limit: " + limit(library, minimal, cores));
}
BENCHMARK(BM_Unpaced)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Arg(64)
    ->Iterations(kUnpacedRounds)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Paced(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const int cores = tq::bench::usable_cores();
  Simulators sims;
  if (!sims.start(count)) {
    state.SkipWithError("a simulated reader did not start");
    return;
  }
  std::vector<std::unique_ptr<tq::bench::PacedLine>> lines;
  std::vector<std::string> ports;
  for (const std::string& path : sims.paths()) {
    lines.push_back(std::make_unique<tq::bench::PacedLine>());
    if (!lines.back()->start(path, kPacedBaud)) {
      state.SkipWithError(("the paced line did not start: " + lines.back()->error()).c_str());
      return;
    }
    ports.push_back(lines.back()->path());
  }
  Footprint footprint;
  footprint.before();
  LibraryReaders readers;
  readers.open(ports, kPacedBaud);
  if (readers.opened() == 0) {
    state.SkipWithError(("the library opened no reader: " + opened_text(readers, count)).c_str());
    return;
  }

  std::vector<ReaderCalls> calls(readers.opened());
  std::vector<ReaderCalls> alone_calls(1);
  WindowTotals together;
  WindowTotals alone;
  const auto read = [&readers](std::size_t i) { return readers.read(i); };
  for (auto _ : state) {
    tq::bench::run_window(calls, kPacedWindow, read, together,
                          [&footprint] { footprint.during(); });
    if (count > 1) tq::bench::run_window(alone_calls, kPacedWindow, read, alone);
  }

  state.counters["readers"] = static_cast<double>(readers.opened());
  report_load(state, together, cores);
  report_latency(state, calls);
  footprint.report(state, readers.opened());
  if (count > 1) {
    state.counters["one_per_s"] = alone.per_second();
    state.counters["vs_one"] =
        alone.per_second() > 0 ? together.per_second() / alone.per_second() : 0;
  }
  state.SetLabel(opened_text(readers, count));
}
BENCHMARK(BM_Paced)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Arg(64)
    ->Iterations(kPacedRounds)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_StoppedNeighbours(benchmark::State& state) {
  const auto stopped = static_cast<std::size_t>(state.range(0));
  Simulators sims;
  if (!sims.start(stopped + 1)) {
    state.SkipWithError("a simulated reader did not start");
    return;
  }
  LibraryReaders readers;
  readers.open(sims.paths(), kUnpacedBaud);
  if (readers.opened() != stopped + 1) {
    state.SkipWithError(("not every reader opened: " + opened_text(readers, stopped + 1)).c_str());
    return;
  }
  const auto read = [&readers](std::size_t i) { return readers.read(i); };

  // The healthy reader (reader 0) alone first, for its usual call; then its
  // neighbours stop answering, as a reader switched off or unplugged behind
  // its adapter does, while every thread goes on calling.
  std::vector<ReaderCalls> alone_calls(1);
  WindowTotals alone;
  tq::bench::run_window(alone_calls, kAloneWindow, read, alone);
  for (std::size_t i = 1; i <= stopped; ++i) {
    sims[i].with_reader([](tq::sim::Reader& reader) {
      reader.faults().inject(tq::sim::Fault::silent, tq::sim::kUntilCleared);
    });
  }
  // The healthy reader comes in once its neighbours' calls are under way,
  // as it does in the steady state, where every reader calls again as soon
  // as its call returns: then it waits behind all of them.
  std::vector<ReaderCalls> calls(stopped + 1);
  calls[0].late = kHealthyLate;
  WindowTotals together;
  for (auto _ : state) tq::bench::run_window(calls, kStoppedWindow, read, together);

  const std::vector<double>& healthy = calls[0].seconds;
  double stopped_longest = 0;
  for (std::size_t i = 1; i <= stopped; ++i) {
    for (double seconds : calls[i].seconds) stopped_longest = std::max(stopped_longest, seconds);
  }
  state.counters["healthy_longest_s"] =
      healthy.empty() ? 0 : *std::max_element(healthy.begin(), healthy.end());
  state.counters["healthy_p99_s"] = tq::bench::percentile(healthy, 0.99);
  state.counters["healthy_p50_ms"] = tq::bench::percentile(healthy, 0.50) * 1e3;
  state.counters["healthy_calls"] = static_cast<double>(healthy.size() - calls[0].failures);
  state.counters["healthy_failures"] = static_cast<double>(calls[0].failures);
  state.counters["alone_p99_ms"] = tq::bench::percentile(alone_calls[0].seconds, 0.99) * 1e3;
  state.counters["stopped_call_s"] = stopped_longest;
}
BENCHMARK(BM_StoppedNeighbours)
    ->Arg(1)
    ->Arg(3)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_FortyReaders(benchmark::State& state) {
  constexpr std::size_t kReaders = 40;
  Simulators sims;
  if (!sims.start(kReaders)) {
    state.SkipWithError("a simulated reader did not start");
    return;
  }
  LibraryReaders readers;
  readers.open(sims.paths(), kUnpacedBaud);
  std::vector<ReaderCalls> calls(readers.opened());
  WindowTotals totals;
  const auto read = [&readers](std::size_t i) { return readers.read(i); };
  for (auto _ : state) {
    if (!calls.empty()) tq::bench::run_window(calls, kFortyWindow, read, totals);
  }
  std::size_t read_some = 0;
  for (const ReaderCalls& reader : calls) {
    if (reader.seconds.size() > reader.failures) ++read_some;
  }
  state.counters["opened"] = static_cast<double>(readers.opened());
  state.counters["first_refusal"] = readers.first_refusal();
  state.counters["read"] = static_cast<double>(read_some);
  state.counters["per_s"] = totals.per_second();
  state.SetLabel(opened_text(readers, kReaders) + ", " + std::to_string(read_some) + " read");
  // Said aloud as well: fewer than 40 is a figure of the library, not a
  // failure of the benchmark.
  std::fprintf(stderr, "%zu of %zu readers opened, %zu of them read\n", readers.opened(), kReaders,
               read_some);
}
BENCHMARK(BM_FortyReaders)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  tq::bench::raise_descriptor_limit();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
