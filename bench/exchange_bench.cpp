// One framed exchange with the simulated reader over a pseudo-terminal: the
// read of a block (command 0x46, a 16-byte answer), as an application sees
// it through tq_read, beside the same exchange made by a minimal host in the
// same run. Each simulator holds its own card; the two hosts alternate in
// rounds so that a busy machine slows both alike.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <array>
#include <chrono>
#include <cstdint>

#include "minimal_host.h"
#include "simulator.h"
#include "tqreader.h"

namespace {

constexpr int kRound = 200;  // exchanges per host per round

double process_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double wall_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Opens the library on the simulator and makes block 4 readable.
std::int32_t open_library(const tq::sim::Simulator& simulator) {
  setenv("TQ_COM1", simulator.path().c_str(), 1);
  const std::int32_t dev = tq_init(0, 115200);
  const std::array<std::uint8_t, 6> key{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::uint32_t serial = 0;
  if (dev < 0 || tq_card(dev, 1, &serial) != TQ_OK || tq_load_key(dev, 0, 1, key.data()) != TQ_OK ||
      tq_authentication(dev, 0, 1) != TQ_OK) {
    tq_exit(dev);
    return -1;
  }
  return dev;
}

void BM_ReadBlockExchange(benchmark::State& state) {
  tq::sim::Simulator for_library;
  tq::sim::Simulator for_minimal;
  if (!for_library.start() || !for_minimal.start()) {
    state.SkipWithError("the simulated reader did not start");
    return;
  }
  // The minimal host's card is made readable through the library, which
  // then lets the port go; the reader keeps the card authenticated.
  const std::int32_t setup = open_library(for_minimal);
  tq_exit(setup);
  const std::int32_t dev = open_library(for_library);
  tq::bench::MinimalHost minimal;
  if (setup < 0 || dev < 0 || !minimal.open(for_minimal.path())) {
    state.SkipWithError("the simulated card could not be reached");
    tq_exit(dev);
    return;
  }

  std::array<std::uint8_t, 16> block{};
  double library_wall = 0;
  double library_cpu = 0;
  double minimal_wall = 0;
  double minimal_cpu = 0;
  for (auto _ : state) {
    double wall = wall_seconds();
    double cpu = process_seconds();
    for (int i = 0; i < kRound; ++i) {
      if (tq_read(dev, 4, block.data()) != TQ_OK) state.SkipWithError("a library read failed");
    }
    library_wall += wall_seconds() - wall;
    library_cpu += process_seconds() - cpu;

    wall = wall_seconds();
    cpu = process_seconds();
    for (int i = 0; i < kRound; ++i) {
      if (!minimal.read_block(4, block)) state.SkipWithError("a minimal host read failed");
    }
    minimal_wall += wall_seconds() - wall;
    minimal_cpu += process_seconds() - cpu;
    benchmark::DoNotOptimize(block);
  }
  const double exchanges = static_cast<double>(state.iterations()) * kRound;
  state.counters["library_us"] = library_wall / exchanges * 1e6;
  state.counters["minimal_us"] = minimal_wall / exchanges * 1e6;
  state.counters["wall_ratio"] = library_wall / minimal_wall;
  // Processor time of the whole process: host and simulator thread together.
  state.counters["library_cpu_us"] = library_cpu / exchanges * 1e6;
  state.counters["minimal_cpu_us"] = minimal_cpu / exchanges * 1e6;
  state.counters["cpu_ratio"] = library_cpu / minimal_cpu;
  tq_exit(dev);
  unsetenv("TQ_COM1");
}
BENCHMARK(BM_ReadBlockExchange)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
