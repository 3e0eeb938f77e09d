// One framed exchange, the read of a block through tq_read, on the
// simulated reader's pseudo-terminal and through ser2net on loopback, in
// the same run. Each network case reports its time per exchange as a ratio
// ("vs_pty") to the pty's with the same link (RS-232, or RS-485 with its
// address step), measured first.
//
// ser2net serves the pty at 9600 baud, with its default wait for more
// characters (chardelay: two character times, at least 1 ms, before it
// passes on what the reader sent) and without it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "ser2net_process.h"
#include "simulator.h"
#include "tqreader.h"

namespace {

using tq::testing::Accepter;
using tq::testing::Ser2netProcess;

enum class Route { pty, rfc2217, rfc2217_no_chardelay, socket };
enum class Link { rs232, rs485 };

// Time per exchange of every pty run so far, by link; with repetitions the
// ratio is taken to their median, as the machine's load comes and goes.
std::array<std::vector<double>, 2> pty_exchange_us;

double pty_baseline_us(Link link) {
  std::vector<double> runs = pty_exchange_us[static_cast<std::size_t>(link)];
  std::sort(runs.begin(), runs.end());
  return runs.empty() ? 0 : runs[runs.size() / 2];
}

void BM_NetReadBlockExchange(benchmark::State& state, Route route, Link link) {
  tq::sim::Simulator simulator;
  if (!simulator.start()) {
    state.SkipWithError("the simulated reader did not start");
    return;
  }
  Ser2netProcess server;
  std::string name = simulator.path();
  if (route != Route::pty) {
    const Accepter accepter = route == Route::socket ? Accepter::raw : Accepter::rfc2217;
    if (!server.start(accepter, simulator.path(), route != Route::rfc2217_no_chardelay)) {
      state.SkipWithError(server.error().c_str());
      return;
    }
    name = server.url();
  }
  setenv("TQ_COM1", name.c_str(), 1);
  tq_set_addr(1);
  const std::int32_t dev = link == Link::rs232 ? tq_init(0, 9600) : tq_init_485(0, 9600);
  const std::array<std::uint8_t, 6> key{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::uint32_t serial = 0;
  if (dev < 0 || tq_card(dev, 1, &serial) != TQ_OK || tq_load_key(dev, 0, 1, key.data()) != TQ_OK ||
      tq_authentication(dev, 0, 1) != TQ_OK) {
    state.SkipWithError("the simulated card could not be reached");
    tq_exit(dev);
    return;
  }

  std::array<std::uint8_t, 16> block{};
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (tq_read(dev, 4, block.data()) != TQ_OK) {
      state.SkipWithError("a read failed");
      break;
    }
    benchmark::DoNotOptimize(block);
  }
  const double us =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
      static_cast<double>(state.iterations() > 0 ? state.iterations() : 1);
  if (route == Route::pty) pty_exchange_us[static_cast<std::size_t>(link)].push_back(us);
  if (route != Route::pty && pty_baseline_us(link) > 0) {
    state.counters["vs_pty"] = us / pty_baseline_us(link);
  }
  state.SetItemsProcessed(state.iterations());
  tq_exit(dev);
  unsetenv("TQ_COM1");
}

// The pty cases first: the network cases are measured against them.
BENCHMARK_CAPTURE(BM_NetReadBlockExchange, pty, Route::pty, Link::rs232)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_NetReadBlockExchange, pty_rs485, Route::pty, Link::rs485)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_NetReadBlockExchange, rfc2217, Route::rfc2217, Link::rs232)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_NetReadBlockExchange, rfc2217_no_chardelay, Route::rfc2217_no_chardelay,
                  Link::rs232)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_NetReadBlockExchange, rfc2217_rs485_no_chardelay, Route::rfc2217_no_chardelay,
                  Link::rs485)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_NetReadBlockExchange, socket, Route::socket, Link::rs232)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
