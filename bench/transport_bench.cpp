// What one framed exchange (the read of a block, tq_read) costs on each
// route the library serves, against the least a host could do on the same
// route, all in one run and measured side by side: each benchmark starts
// its own simulated readers (and ser2net where the route needs it) and lets
// the hosts take turns in rounds, so that a busy machine slows all alike.
//
//   BM_PtyExchange      the library on a pseudo-terminal against two minimal
//                       hosts (one byte per call, one write per frame), the
//                       system calls of each, and the simulated reader's
//                       processor time against the library's.
//   BM_NetworkExchange  the library over rfc2217:// through ser2net, RS-232
//                       and RS-485, against a minimal host over raw TCP
//                       through ser2net (every ser2net with chardelay off),
//                       the system calls of each, and ser2net's own; and the
//                       library through a ser2net that keeps Nagle on.
//
// Ratios are the counters to read: vs_* of the library against a baseline,
// *_calls system calls per exchange, *_cpu_us processor time per exchange.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "minimal_host.h"
#include "net_e2e/ser2net_process.h"
#include "simulator.h"
#include "system_calls.h"
#include "tqreader.h"
#include "tqreader_ext.h"

namespace {

using tq::bench::HostForm;
using tq::bench::MinimalHost;
using tq::testing::Accepter;
using tq::testing::Ser2netProcess;

constexpr int kRound = 200;  // exchanges per host per round
using Block = std::array<std::uint8_t, 16>;

double seconds_of(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// What one host's rounds added up to.
struct Tally {
  double wall = 0;
  double thread_cpu = 0;   // the host's own thread
  double others_cpu = 0;   // the rest of this process: the simulators' threads
  double calls = 0;
  double exchanges = 0;

  double us(double seconds) const { return seconds / exchanges * 1e6; }
  double wall_us() const { return us(wall); }
  double calls_each() const { return calls / exchanges; }
};

// One round of kRound exchanges; false when one failed.
bool run_round(Tally& tally, const std::function<bool()>& exchange) {
  const auto wall = std::chrono::steady_clock::now();
  const double thread = seconds_of(CLOCK_THREAD_CPUTIME_ID);
  const double process = seconds_of(CLOCK_PROCESS_CPUTIME_ID);
  const std::uint64_t calls = tq::bench::system_calls();
  bool ok = true;
  for (int i = 0; i < kRound && ok; ++i) ok = exchange();
  const double thread_used = seconds_of(CLOCK_THREAD_CPUTIME_ID) - thread;
  tally.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
  tally.thread_cpu += thread_used;
  tally.others_cpu += seconds_of(CLOCK_PROCESS_CPUTIME_ID) - process - thread_used;
  tally.calls += static_cast<double>(tq::bench::system_calls() - calls);
  tally.exchanges += kRound;
  return ok;
}

// Makes block 4 of the device's card readable: card, key, authentication.
bool prepare_card(std::int32_t dev) {
  const std::array<std::uint8_t, 6> key{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::uint32_t serial = 0;
  return dev >= 0 && tq_card(dev, 1, &serial) == TQ_OK &&
         tq_load_key(dev, 0, 1, key.data()) == TQ_OK && tq_authentication(dev, 0, 1) == TQ_OK;
}

// Opens the library on a port name and makes its card readable; -1 when
// that fails.
std::int32_t open_library(const std::string& name, std::int32_t baud, bool rs485 = false) {
  const std::int32_t dev = rs485 ? tqx_open_485(name.c_str(), baud, 1) : tqx_open(name.c_str(), baud);
  if (dev >= 0 && !prepare_card(dev)) {
    tq_exit(dev);
    return -1;
  }
  return dev;
}

// A minimal host's card is made readable through the library, which then
// lets the port go; the reader keeps the card authenticated.
bool prepare_for_minimal_host(const std::string& name, std::int32_t baud) {
  const std::int32_t dev = open_library(name, baud);
  if (dev < 0) return false;
  tq_exit(dev);
  return true;
}

std::function<bool()> library_read(std::int32_t dev, Block& block) {
  return [dev, &block] { return tq_read(dev, 4, block.data()) == TQ_OK; };
}

std::function<bool()> minimal_read(MinimalHost& host, Block& block) {
  return [&host, &block] { return host.read_block(4, block); };
}

void BM_PtyExchange(benchmark::State& state) {
  tq::sim::Simulator for_library;
  tq::sim::Simulator for_byte_host;
  tq::sim::Simulator for_frame_host;
  if (!for_library.start() || !for_byte_host.start() || !for_frame_host.start()) {
    state.SkipWithError("the simulated reader did not start");
    return;
  }
  MinimalHost byte_host(HostForm::byte_per_call);
  MinimalHost frame_host(HostForm::frame_per_write);
  if (!prepare_for_minimal_host(for_byte_host.path(), 115200) ||
      !prepare_for_minimal_host(for_frame_host.path(), 115200) ||
      !byte_host.open_device(for_byte_host.path()) ||
      !frame_host.open_device(for_frame_host.path())) {
    state.SkipWithError("a minimal host could not reach its card");
    return;
  }
  const std::int32_t dev = open_library(for_library.path(), 115200);
  if (dev < 0) {
    state.SkipWithError("the library could not reach its card");
    return;
  }

  Block block{};
  Tally library;
  Tally byte_per_call;
  Tally frame_per_write;
  std::string library_mix;
  for (auto _ : state) {
    tq::bench::reset_system_call_mix();
    if (!run_round(library, library_read(dev, block))) state.SkipWithError("a library read failed");
    library_mix = tq::bench::system_call_mix(kRound);
    if (!run_round(byte_per_call, minimal_read(byte_host, block)) ||
        !run_round(frame_per_write, minimal_read(frame_host, block))) {
      state.SkipWithError("a minimal host's read failed");
    }
    benchmark::DoNotOptimize(block);
  }
  tq_exit(dev);

  state.counters["library_us"] = library.wall_us();
  state.counters["byte_host_us"] = byte_per_call.wall_us();
  state.counters["frame_host_us"] = frame_per_write.wall_us();
  state.counters["vs_byte_host"] = library.wall / byte_per_call.wall;
  state.counters["vs_frame_host"] = library.wall / frame_per_write.wall;
  state.counters["library_calls"] = library.calls_each();
  state.counters["byte_host_calls"] = byte_per_call.calls_each();
  state.counters["frame_host_calls"] = frame_per_write.calls_each();
  // The simulator serves on threads of this process; while the library
  // takes its turn, the other simulators wait for input.
  state.counters["library_cpu_us"] = library.us(library.thread_cpu);
  state.counters["sim_cpu_us"] = library.us(library.others_cpu);
  state.counters["sim_vs_library_cpu"] = library.others_cpu / library.thread_cpu;
  state.SetLabel("library's calls per exchange: " + library_mix);
}
BENCHMARK(BM_PtyExchange)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// A server process's processor time so far, from /proc, in seconds.
double process_cpu_seconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t end_of_name = text.rfind(')');
  if (end_of_name == std::string::npos) return 0;
  std::istringstream fields(text.substr(end_of_name + 2));
  std::string field;
  double user = 0;
  double system = 0;
  // After the name: state is field 3; utime and stime are fields 14 and 15.
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number == 14) user = std::stod(field);
    if (number == 15) system = std::stod(field);
  }
  return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// ser2net's system calls over `count` exchanges, counted by strace attached
// to it for that long; 0 when strace is missing or cannot attach.
double server_calls(pid_t server, int count, const std::function<bool()>& exchange) {
  char path[] = "/tmp/tq-strace-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return 0;
  close(fd);
  const pid_t tracer = fork();
  if (tracer == 0) {
    const std::string target = std::to_string(server);
    execlp("strace", "strace", "-qq", "-f", "-c", "-o", path, "-p", target.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  if (tracer < 0) return 0;
  // strace needs a moment to attach; what it misses of the idle server
  // costs nothing.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (int i = 0; i < count; ++i) {
    if (!exchange()) break;
  }
  kill(tracer, SIGINT);
  int status = 0;
  waitpid(tracer, &status, 0);
  std::ifstream summary(path);
  std::string line;
  double calls = 0;
  while (std::getline(summary, line)) {
    // "100.00    0.012345           3      4567       12 total"
    if (line.find(" total") == std::string::npos) continue;
    std::istringstream fields(line);
    std::string percent, seconds, per_call, total;
    fields >> percent >> seconds >> per_call >> total;
    calls = std::stod(total);
  }
  std::remove(path);
  return calls / count;
}

void BM_NetworkExchange(benchmark::State& state) {
  tq::sim::Simulator for_rs232;
  tq::sim::Simulator for_rs485;
  tq::sim::Simulator for_raw_host;
  tq::sim::Simulator for_nagle;
  if (!for_rs232.start() || !for_rs485.start() || !for_raw_host.start() || !for_nagle.start()) {
    state.SkipWithError("the simulated reader did not start");
    return;
  }
  // Every server with chardelay off and Nagle's algorithm off (nodelay), so
  // that the minimal host, which does nothing about either, is not held up;
  // and one more as ser2net comes (Nagle on), for the library alone.
  Ser2netProcess rs232_server;
  Ser2netProcess rs485_server;
  Ser2netProcess raw_server;
  Ser2netProcess nagle_server;
  if (!rs232_server.start(Accepter::rfc2217, for_rs232.path(), false, true) ||
      !rs485_server.start(Accepter::rfc2217, for_rs485.path(), false, true) ||
      !raw_server.start(Accepter::raw, for_raw_host.path(), false, true) ||
      !nagle_server.start(Accepter::rfc2217, for_nagle.path(), false, false)) {
    state.SkipWithError("ser2net did not start (is it installed?)");
    return;
  }
  MinimalHost raw_host(HostForm::frame_per_write);
  if (!prepare_for_minimal_host(raw_server.url(), 9600) || !raw_host.open_tcp(raw_server.port())) {
    state.SkipWithError("the minimal host could not reach its card");
    return;
  }
  const std::int32_t rs232 = open_library(rs232_server.url(), 9600);
  const std::int32_t rs485 = open_library(rs485_server.url(), 9600, true);
  const std::int32_t nagle = open_library(nagle_server.url(), 9600);
  if (rs232 < 0 || rs485 < 0 || nagle < 0) {
    state.SkipWithError("the library could not reach its card");
    for (std::int32_t dev : {rs232, rs485, nagle}) tq_exit(dev);
    return;
  }

  Block block{};
  Tally library;
  Tally library_rs485;
  Tally minimal;
  Tally library_nagle;
  std::string library_mix;
  const double library_server_start = process_cpu_seconds(rs232_server.pid());
  const double raw_server_start = process_cpu_seconds(raw_server.pid());
  for (auto _ : state) {
    tq::bench::reset_system_call_mix();
    if (!run_round(library, library_read(rs232, block)))
      state.SkipWithError("a library read failed");
    library_mix = tq::bench::system_call_mix(kRound);
    if (!run_round(library_rs485, library_read(rs485, block)))
      state.SkipWithError("a library read on RS-485 failed");
    if (!run_round(minimal, minimal_read(raw_host, block)))
      state.SkipWithError("the minimal host's read failed");
    if (!run_round(library_nagle, library_read(nagle, block)))
      state.SkipWithError("a library read through the server with Nagle on failed");
    benchmark::DoNotOptimize(block);
  }
  const double library_server_cpu = process_cpu_seconds(rs232_server.pid()) - library_server_start;
  const double raw_server_cpu = process_cpu_seconds(raw_server.pid()) - raw_server_start;

  state.counters["rfc2217_us"] = library.wall_us();
  state.counters["rfc2217_rs485_us"] = library_rs485.wall_us();
  state.counters["raw_host_us"] = minimal.wall_us();
  state.counters["vs_raw_host"] = library.wall / minimal.wall;
  state.counters["rs485_vs_rs232"] = library_rs485.wall / library.wall;
  state.counters["nagle_server_us"] = library_nagle.wall_us();
  state.counters["nagle_vs_nodelay"] = library_nagle.wall / library.wall;
  state.counters["rfc2217_calls"] = library.calls_each();
  state.counters["rfc2217_rs485_calls"] = library_rs485.calls_each();
  state.counters["raw_host_calls"] = minimal.calls_each();
  state.counters["ser2net_cpu_us"] = library.us(library_server_cpu);
  state.counters["raw_ser2net_cpu_us"] = minimal.us(raw_server_cpu);
  // Counted apart from the timing: strace slows the server it watches.
  state.counters["ser2net_calls"] = server_calls(rs232_server.pid(), 500, library_read(rs232, block));
  state.counters["raw_ser2net_calls"] =
      server_calls(raw_server.pid(), 500, minimal_read(raw_host, block));
  state.SetLabel("library's calls per exchange: " + library_mix);
  for (std::int32_t dev : {rs232, rs485, nagle}) tq_exit(dev);
}
BENCHMARK(BM_NetworkExchange)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
