// One framed exchange with the simulated reader over a pseudo-terminal: the
// read of a block (command 0x46, a 16-byte answer), as an application sees
// it through tq_read. Reports wall time and the process's processor time per
// exchange (the simulator's thread included).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <array>
#include <cstdint>

#include "simulator.h"
#include "tqreader.h"

namespace {

void BM_ReadBlockExchange(benchmark::State& state) {
  tq::sim::Simulator simulator;
  if (!simulator.start()) {
    state.SkipWithError("the simulated reader did not start");
    return;
  }
  setenv("TQ_COM1", simulator.path().c_str(), 1);
  const std::int32_t dev = tq_init(0, 115200);
  const std::array<std::uint8_t, 6> key{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::uint32_t serial = 0;
  if (dev < 0 || tq_card(dev, 1, &serial) != TQ_OK || tq_load_key(dev, 0, 1, key.data()) != TQ_OK ||
      tq_authentication(dev, 0, 1) != TQ_OK) {
    state.SkipWithError("the simulated card could not be reached");
    tq_exit(dev);
    return;
  }

  std::array<std::uint8_t, 16> block{};
  for (auto _ : state) {
    if (tq_read(dev, 4, block.data()) != TQ_OK) {
      state.SkipWithError("a read failed");
      break;
    }
    benchmark::DoNotOptimize(block);
  }
  state.SetItemsProcessed(state.iterations());
  tq_exit(dev);
  unsetenv("TQ_COM1");
}
BENCHMARK(BM_ReadBlockExchange)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
