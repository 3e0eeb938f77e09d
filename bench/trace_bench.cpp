// What the line trace costs: one block read against a reader in memory, so
// the library's own work is all there is to measure, with the trace off (a
// flag tested per event) and on (lines formatted and written to /dev/null).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdio>

#include "memory_reader.h"
#include "tqreader.h"

namespace {

void read_blocks(benchmark::State& state, const char* trace) {
  tq::bench::MemoryPlatform memory;
  tq::use_platform(&memory);
  setenv("TQ_TRACE", trace, 1);
  // The trace goes to standard error; send it to /dev/null meanwhile.
  std::fflush(stderr);
  const int saved_err = dup(STDERR_FILENO);
  const int null_fd = open("/dev/null", O_WRONLY);
  dup2(null_fd, STDERR_FILENO);
  const std::int32_t dev = tq_init(0, 9600);
  std::array<std::uint8_t, 16> block{};
  for (auto _ : state) {
    if (tq_read(dev, 4, block.data()) != TQ_OK) {
      state.SkipWithError("a read failed");
      break;
    }
    benchmark::DoNotOptimize(block);
  }
  tq_exit(dev);
  unsetenv("TQ_TRACE");
  std::fflush(stderr);
  dup2(saved_err, STDERR_FILENO);
  close(saved_err);
  close(null_fd);
  tq::use_platform(nullptr);
}

void BM_ReadBlockInMemoryTraceOff(benchmark::State& state) {
  read_blocks(state, "0");
}
void BM_ReadBlockInMemoryTraceOn(benchmark::State& state) {
  read_blocks(state, "1");
}
BENCHMARK(BM_ReadBlockInMemoryTraceOff)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_ReadBlockInMemoryTraceOn)->Unit(benchmark::kNanosecond);

}  // namespace
