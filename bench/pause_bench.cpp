// What the link's pauses cost the processor: wait_ms sleeps until its
// deadline instead of spinning, so a 720 ms pause after a wrong byte, or the
// wait for a one-second beep, leaves the core to others. The share of a core
// is the processor time over the wall time.
#include <benchmark/benchmark.h>

#include "link/frame/frame_link.h"

namespace {

void BM_Pause720ms(benchmark::State& state) {
  for (auto _ : state) tq::wait_ms(tq::kWrongBytePauseMs);
}
// The wait tq_beep takes for a beep of 100 x 10 ms.
void BM_BeepWait1s(benchmark::State& state) {
  for (auto _ : state) tq::wait_ms(1000);
}
// Wall time and the process's processor time side by side.
BENCHMARK(BM_Pause720ms)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_BeepWait1s)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
