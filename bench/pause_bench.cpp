// What the link's pauses cost the processor: wait_ms sleeps in small steps
// instead of spinning, so a 720 ms pause after a wrong byte (or a long beep)
// leaves the core to others.
#include <benchmark/benchmark.h>

#include "frame_link.h"

namespace {

void BM_Pause720ms(benchmark::State& state) {
  for (auto _ : state) tq::wait_ms(tq::kWrongBytePauseMs);
}
// Wall time and the process's processor time side by side.
BENCHMARK(BM_Pause720ms)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
