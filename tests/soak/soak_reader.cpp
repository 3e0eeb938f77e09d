#include "soak/soak_reader.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <random>
#include <utility>

#include "simulator.h"
#include "soak/link_bound.h"
#include "tqreader.h"
#include "tqreader_ext.h"

namespace tq::soak {
namespace {

using Block = std::array<std::uint8_t, 16>;
using Clock = std::chrono::steady_clock;

// The data blocks of sector 1; the factory-fresh card opens it with key A
// FF FF FF FF FF FF. Blocks 5 and 6 hold values in the value phase; block 5
// is also the value block of the sector's combined operations.
constexpr std::array<std::uint8_t, 3> kBlocks{4, 5, 6};
constexpr std::uint8_t kValueBlock = 5;
constexpr std::uint8_t kCopyBlock = 6;
constexpr std::uint32_t kStartValue = 1'000'000;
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

std::uint32_t stored_value(sim::Simulator& simulator, std::uint8_t block) {
  const Block bytes = stored_block(simulator, block);
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Puts a value into a value block of the model directly, past the line: the
// value, its inverse and the value again, then the address byte, its
// inverse, the address byte and its inverse.
void store_value(sim::Simulator& simulator, std::uint8_t block, std::uint32_t value) {
  simulator.with_reader([block, value](sim::Reader& reader) {
    auto bytes = reader.card().block(block);
    for (int i = 0; i < 4; ++i) {
      const auto byte = static_cast<std::uint8_t>(value >> (8 * i));
      bytes[i] = byte;
      bytes[4 + i] = static_cast<std::uint8_t>(~byte);
      bytes[8 + i] = byte;
    }
    bytes[12] = block;
    bytes[13] = static_cast<std::uint8_t>(~block);
    bytes[14] = block;
    bytes[15] = static_cast<std::uint8_t>(~block);
  });
}

// One value operation as the block it changes shows it afterwards.
enum class Effect : std::uint8_t { none, once, twice, other };

void count_value_call(Counts& counts, std::int16_t result, Effect effect, Clock::duration took) {
  const auto ms = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(took).count());
  counts.total_ms += ms;
  counts.longest_ms = std::max(counts.longest_ms, ms);
  ++counts.value_calls;
  if (result != TQ_OK) ++counts.value_failure_codes[result];
  switch (effect) {
    case Effect::once:
      ++(result == TQ_OK ? counts.value_successes : counts.failed_but_applied);
      break;
    case Effect::none:
      ++(result == TQ_OK ? counts.success_not_applied : counts.value_clean_failures);
      break;
    case Effect::twice:
      ++counts.applied_twice;
      break;
    case Effect::other:
      ++counts.value_wrong;
      break;
  }
}

// Increment, decrement, their combined forms by serial number, and restore
// with transfer into another block, in turn.
void value_call(sim::Simulator& simulator, std::int32_t dev, std::uint32_t serial,
                std::uint64_t call, std::mt19937& source, Counts& counts) {
  const auto amount = static_cast<std::uint32_t>(1 + source() % 100);
  const std::uint32_t before = stored_value(simulator, kValueBlock);
  std::int16_t result = TQ_OK;
  std::uint32_t value_out = 0;
  std::uint32_t serial_out = 0;
  std::int64_t step = 0;  // the change to the value block, for the first four
  const auto start = Clock::now();
  switch (call % 5) {
    case 0:
      result = tq_increment(dev, kValueBlock, amount);
      step = amount;
      break;
    case 1:
      result = tq_decrement(dev, kValueBlock, amount);
      step = -static_cast<std::int64_t>(amount);
      break;
    case 2:
      result = tq_HL_increment(dev, 0, kSector, amount, serial, &value_out, &serial_out);
      step = amount;
      break;
    case 3:
      result = tq_HL_decrement(dev, 0, kSector, amount, serial, &value_out, &serial_out);
      step = -static_cast<std::int64_t>(amount);
      break;
    default: {
      // The copy block holds another value first; restore and transfer copy
      // the value block into it. A copy made twice looks like one.
      const std::uint32_t other = before + amount;
      store_value(simulator, kCopyBlock, other);
      const auto copy_start = Clock::now();
      result = tq_restore(dev, kValueBlock);
      if (result == TQ_OK) result = tq_transfer(dev, kCopyBlock);
      const auto took = Clock::now() - copy_start;
      const std::uint32_t copy = stored_value(simulator, kCopyBlock);
      const Effect effect = copy == before  ? Effect::once
                            : copy == other ? Effect::none
                                            : Effect::other;
      count_value_call(counts, result, effect, took);
      return;
    }
  }
  const auto took = Clock::now() - start;
  const auto after = static_cast<std::int64_t>(stored_value(simulator, kValueBlock));
  const auto was = static_cast<std::int64_t>(before);
  Effect effect = after == was              ? Effect::none
                  : after == was + step     ? Effect::once
                  : after == was + 2 * step ? Effect::twice
                                            : Effect::other;
  // A combined operation reports the new value: a success must report it right.
  if (result == TQ_OK && effect == Effect::once && call % 5 >= 2 &&
      value_out != static_cast<std::uint32_t>(after)) {
    effect = Effect::other;
  }
  count_value_call(counts, result, effect, took);
}

// The serial number as tq_card() gives it: the first byte sent lowest.
std::uint32_t serial_of(const std::array<std::uint8_t, 4>& uid) {
  return static_cast<std::uint32_t>(uid[0]) | static_cast<std::uint32_t>(uid[1]) << 8 |
         static_cast<std::uint32_t>(uid[2]) << 16 | static_cast<std::uint32_t>(uid[3]) << 24;
}

}  // namespace

std::unique_ptr<sim::Simulator> simulated_reader(const ReaderPlan& plan) {
  sim::Options options;
  options.stations[0].cards[0].uid.assign(plan.card_uid.begin(), plan.card_uid.end());
  return std::make_unique<sim::Simulator>(std::move(options));
}

bool run_reader(const ReaderPlan& plan, sim::Simulator& simulator, std::latch& noise_start,
                Counts& counts, std::string& error) {
  const std::int32_t dev =
      plan.classic_open ? tq_init(0, 9600) : tqx_open(simulator.path().c_str(), 9600);
  std::uint32_t serial = 0;
  if (dev < 0 || tq_card(dev, 1, &serial) != TQ_OK || serial != serial_of(plan.card_uid) ||
      tq_load_key(dev, kKeyModeA, kSector, kFactoryKey.data()) != TQ_OK ||
      tq_authentication(dev, kKeyModeA, kSector) != TQ_OK) {
    error = "the simulated card could not be reached before the noise";
    if (dev >= 0) tq_exit(dev);
    noise_start.count_down();
    return false;
  }
  noise_start.arrive_and_wait();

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

  store_value(simulator, kValueBlock, kStartValue);
  for (std::uint64_t call = 0; call < plan.value_calls; ++call) {
    value_call(simulator, dev, serial, call, data_source, counts);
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
