#include "soak_worker.h"

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <random>

#include "link_bound.h"
#include "simulator.h"
#include "tqreader.h"

namespace tq::soak {
namespace {

using Block = std::array<std::uint8_t, 16>;
using Clock = std::chrono::steady_clock;

// The data blocks of sector 1; the factory-fresh card opens it with key A
// FF FF FF FF FF FF.
constexpr std::array<std::uint8_t, 3> kBlocks{4, 5, 6};
constexpr std::uint8_t kSector = 1;
constexpr std::uint8_t kKeyModeA = 0;
constexpr std::array<std::uint8_t, 6> kFactoryKey{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

Block stored_block(sim::Simulator& simulator, std::uint8_t block) {
  return simulator.with_reader([block](sim::Reader& reader) {
    Block bytes{};
    const auto stored = reader.card().block(block);
    std::copy(stored.begin(), stored.end(), bytes.begin());
    return bytes;
  });
}

void count_call(Counts& counts, std::int16_t result, bool right, Clock::duration took) {
  const auto ms = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(took).count());
  counts.total_ms += ms;
  counts.longest_ms = std::max(counts.longest_ms, ms);
  if (ms > kExchangeBoundMs) ++counts.over_bound;
  if (result != TQ_OK) {
    ++counts.clean_failures;
    ++counts.failure_codes[result];
  } else if (right) {
    ++counts.successes;
  } else {
    ++counts.silent_corruptions;
  }
}

}  // namespace

bool run_worker(const WorkerPlan& plan, Counts& counts, std::string& error) {
  sim::Simulator simulator;
  if (!simulator.start()) {
    error = "the simulated reader did not start: " + simulator.error();
    return false;
  }
  setenv("TQ_COM1", simulator.path().c_str(), 1);
  const std::int32_t dev = tq_init(0, 9600);
  std::uint32_t serial = 0;
  if (dev < 0 || tq_card(dev, 1, &serial) != TQ_OK ||
      tq_load_key(dev, kKeyModeA, kSector, kFactoryKey.data()) != TQ_OK ||
      tq_authentication(dev, kKeyModeA, kSector) != TQ_OK) {
    error = "the simulated card could not be reached before the noise";
    if (dev >= 0) tq_exit(dev);
    return false;
  }

  simulator.with_reader(
      [&plan](sim::Reader& reader) { reader.faults().set_noise(plan.noise_rate, plan.seed); });
  std::mt19937 data_source(plan.seed);
  for (std::uint64_t call = 0; call < plan.calls; ++call) {
    const std::uint8_t block = kBlocks[(call / 2) % kBlocks.size()];
    if (call % 2 == 0) {
      Block data{};
      for (std::uint8_t& byte : data) byte = static_cast<std::uint8_t>(data_source());
      const auto start = Clock::now();
      const std::int16_t result = tq_write(dev, block, data.data());
      const auto took = Clock::now() - start;
      ++counts.writes;
      // The block is looked at in the reader itself, past the noisy line.
      count_call(counts, result, result != TQ_OK || stored_block(simulator, block) == data, took);
    } else {
      const Block expected = stored_block(simulator, block);
      Block data{};
      const auto start = Clock::now();
      const std::int16_t result = tq_read(dev, block, data.data());
      const auto took = Clock::now() - start;
      ++counts.reads;
      count_call(counts, result, data == expected, took);
    }
  }

  // Once the noise stops the link must be in step again at once.
  simulator.with_reader([](sim::Reader& reader) { reader.faults().clear_noise(); });
  bool in_step = true;
  for (const std::uint8_t block : kBlocks) {
    Block data{};
    in_step = in_step && tq_read(dev, block, data.data()) == TQ_OK &&
              data == stored_block(simulator, block);
  }
  tq_exit(dev);
  simulator.stop();
  if (!in_step) error = "the link was not in step once the noise stopped";
  return in_step;
}

}  // namespace tq::soak
