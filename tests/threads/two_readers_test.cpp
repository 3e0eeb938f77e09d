// Two readers, each on its own port and driven from its own thread, as a
// gate with an entry and an exit reader would be. Every call must come back
// with its own card's data: the library serves the threads one call at a
// time. Built with ThreadSanitizer in CI, where any data race fails the run.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "simulator.h"
#include "tqreader.h"

namespace tq::testing {
namespace {

constexpr int kReads = 2000;  // per thread
constexpr std::uint8_t kBlock = 4;

struct Gate {
  int port;
  std::vector<std::uint8_t> uid;
  std::uint8_t fill;  // every byte of block 4 on this reader's card
};

sim::Options reader_with(const Gate& gate) {
  sim::Options options;
  options.stations[0].cards[0].uid = gate.uid;
  options.stations[0].cpu_card = sim::CpuCardKind::none;
  return options;
}

std::uint32_t serial_of(const std::vector<std::uint8_t>& uid) {
  return static_cast<std::uint32_t>(uid[0] | uid[1] << 8 | uid[2] << 16 | uid[3] << 24);
}

// Everything the thread saw go wrong, as sentences; empty when every call
// returned its own reader's data.
std::vector<std::string> drive(const Gate& gate) {
  std::vector<std::string> faults;
  const std::int32_t dev = tq_init(static_cast<std::int16_t>(gate.port), 115200);
  if (dev != 80 + gate.port) return {"opening gave " + std::to_string(dev)};
  const std::array<std::uint8_t, 6> key{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::array<std::uint8_t, 16> block{};
  block.fill(gate.fill);
  std::uint32_t serial = 0;
  if (tq_card(dev, 1, &serial) != TQ_OK || tq_load_key(dev, 0, 1, key.data()) != TQ_OK ||
      tq_authentication(dev, 0, 1) != TQ_OK || tq_write(dev, kBlock, block.data()) != TQ_OK) {
    tq_exit(dev);
    return {"the card could not be prepared"};
  }
  for (int i = 0; i < kReads; ++i) {
    std::array<std::uint8_t, 16> data{};
    const std::int16_t result = tq_read(dev, kBlock, data.data());
    if (result != TQ_OK) {
      faults.push_back("read " + std::to_string(i) + " gave " + std::to_string(result));
    } else if (data != block) {
      faults.push_back("read " + std::to_string(i) + " returned another card's data");
    }
    // A chained call now and then: its three frames must not interleave with
    // the other thread's.
    if (i % 100 == 0) {
      serial = 0;
      if (tq_card(dev, 1, &serial) != TQ_OK || serial != serial_of(gate.uid) ||
          tq_authentication(dev, 0, 1) != TQ_OK) {
        faults.push_back("card search " + std::to_string(i) + " failed");
      }
    }
  }
  if (tq_exit(dev) != TQ_OK) faults.push_back("closing failed");
  return faults;
}

TEST(TwoReadersTest, EachThreadGetsItsOwnCardsDataOnEveryCall) {
  const Gate entry{0, {0x11, 0x22, 0x33, 0x44}, 0xE1};
  const Gate exit{1, {0x55, 0x66, 0x77, 0x88}, 0x0E};
  sim::Simulator entry_reader(reader_with(entry));
  sim::Simulator exit_reader(reader_with(exit));
  ASSERT_TRUE(entry_reader.start()) << entry_reader.error();
  ASSERT_TRUE(exit_reader.start()) << exit_reader.error();
  // Set before the threads start: the environment is read at every opening.
  setenv("TQ_COM1", entry_reader.path().c_str(), 1);
  setenv("TQ_COM2", exit_reader.path().c_str(), 1);

  std::vector<std::string> entry_faults;
  std::vector<std::string> exit_faults;
  std::thread entry_thread([&] { entry_faults = drive(entry); });
  std::thread exit_thread([&] { exit_faults = drive(exit); });
  entry_thread.join();
  exit_thread.join();

  for (const std::string& fault : entry_faults) ADD_FAILURE() << "entry reader: " << fault;
  for (const std::string& fault : exit_faults) ADD_FAILURE() << "exit reader: " << fault;
  unsetenv("TQ_COM1");
  unsetenv("TQ_COM2");
}

}  // namespace
}  // namespace tq::testing
