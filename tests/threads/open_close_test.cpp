// Eight threads on four readers, opening and closing while others call, as
// ThreadSanitizer sees it in CI: two readers each have two threads calling
// them (every call must bring back that reader's own card), and two readers
// each have one thread calling them while another closes and reopens them
// (a call may fail while its reader is closed, never crash or hang). Then
// more readers than the twenty handles of the port numbers open and read at
// once in one process.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "simulator.h"
#include "tqreader.h"
#include "tqreader_ext.h"

namespace tq::testing {
namespace {

constexpr std::uint8_t kBlock = 4;
const std::array<std::uint8_t, 6> kKey{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

sim::Options reader_with_card(std::uint8_t id) {
  sim::Options options;
  options.stations[0].cards[0].uid = {id, 0x22, 0x33, 0x44};
  options.stations[0].cpu_card = sim::CpuCardKind::none;
  return options;
}

// Finds the card, authenticates sector 1 and writes block 4 full of fill.
bool prepare(std::int32_t dev, std::uint8_t fill) {
  std::array<std::uint8_t, 16> block{};
  block.fill(fill);
  std::uint32_t serial = 0;
  return tq_card(dev, 1, &serial) == TQ_OK && tq_load_key(dev, 0, 1, kKey.data()) == TQ_OK &&
         tq_authentication(dev, 0, 1) == TQ_OK && tq_write(dev, kBlock, block.data()) == TQ_OK;
}

struct Reader {
  explicit Reader(std::uint8_t id) : sim(reader_with_card(id)), fill(id) {}
  sim::Simulator sim;
  std::uint8_t fill;
  std::atomic<std::int32_t> dev{-1};
};

TEST(OpenCloseTest, EightThreadsOnFourReadersOpeningAndClosingWhileOthersCall) {
  constexpr int kReads = 300;
  constexpr int kReopenings = 30;
  std::vector<std::unique_ptr<Reader>> readers;
  for (std::uint8_t id : {0xA1, 0xB2, 0xC3, 0xD4}) {
    readers.push_back(std::make_unique<Reader>(id));
    ASSERT_TRUE(readers.back()->sim.start()) << readers.back()->sim.error();
    const std::int32_t dev = tqx_open(readers.back()->sim.path().c_str(), 115200);
    ASSERT_GE(dev, 80);
    ASSERT_TRUE(prepare(dev, id));
    readers.back()->dev = dev;
  }

  std::vector<std::vector<std::string>> faults(8);
  std::vector<std::thread> threads;
  // Readers 0 and 1: two callers each, every answer checked.
  for (int t = 0; t < 4; ++t) {
    Reader& reader = *readers[static_cast<std::size_t>(t / 2)];
    threads.emplace_back([&reader, &fault = faults[static_cast<std::size_t>(t)]] {
      for (int i = 0; i < kReads; ++i) {
        std::array<std::uint8_t, 16> data{};
        const std::int16_t result = tq_read(reader.dev, kBlock, data.data());
        if (result != TQ_OK) {
          fault.push_back("read gave " + std::to_string(result));
        } else if (data[0] != reader.fill || data[15] != reader.fill) {
          fault.push_back("read returned another card's data");
        }
      }
    });
  }
  // Readers 2 and 3: one caller, and one thread closing and reopening.
  std::atomic<int> cyclers_left{2};
  for (int r = 2; r < 4; ++r) {
    Reader& reader = *readers[static_cast<std::size_t>(r)];
    threads.emplace_back([&reader, &cyclers_left] {
      while (cyclers_left > 0) {
        std::array<std::uint8_t, 16> data{};
        tq_read(reader.dev, kBlock, data.data());  // fails while the reader is closed
        std::uint32_t serial = 0;
        tq_card(reader.dev, 1, &serial);
      }
    });
    threads.emplace_back([&reader, &cyclers_left, &fault = faults[static_cast<std::size_t>(r + 2)]] {
      for (int i = 0; i < kReopenings; ++i) {
        if (tq_exit(reader.dev) != TQ_OK) fault.push_back("closing failed");
        const std::int32_t dev = tqx_open(reader.sim.path().c_str(), 115200);
        if (dev < 80) fault.push_back("reopening gave " + std::to_string(dev));
        reader.dev = dev;
      }
      --cyclers_left;
    });
  }
  for (std::thread& thread : threads) thread.join();

  for (std::size_t t = 0; t < faults.size(); ++t) {
    for (const std::string& fault : faults[t]) ADD_FAILURE() << "thread " << t << ": " << fault;
  }
  for (const auto& reader : readers) {
    std::uint32_t serial = 0;
    EXPECT_EQ(tq_card(reader->dev, 1, &serial), TQ_OK);
    EXPECT_EQ(serial & 0xFF, reader->fill);
    EXPECT_EQ(tq_exit(reader->dev), TQ_OK);
  }
}

TEST(OpenCloseTest, FortyReadersOpenAndReadInOneProcess) {
  constexpr int kReaders = 40;
  std::vector<std::unique_ptr<Reader>> readers;
  std::vector<std::int32_t> handles;
  for (int i = 0; i < kReaders; ++i) {
    readers.push_back(std::make_unique<Reader>(static_cast<std::uint8_t>(i + 1)));
    ASSERT_TRUE(readers.back()->sim.start()) << readers.back()->sim.error();
    handles.push_back(tqx_open(readers.back()->sim.path().c_str(), 115200));
  }
  // 99 down to 80, then 100 up.
  for (int i = 0; i < kReaders; ++i) {
    EXPECT_EQ(handles[static_cast<std::size_t>(i)], i < 20 ? 99 - i : 100 + (i - 20)) << i;
  }
  std::vector<std::thread> threads;
  std::vector<int> results(kReaders, -1);
  for (int i = 0; i < kReaders; ++i) {
    threads.emplace_back([&, i] {
      const std::int32_t dev = handles[static_cast<std::size_t>(i)];
      std::uint32_t serial = 0;
      results[static_cast<std::size_t>(i)] =
          tq_card(dev, 1, &serial) == TQ_OK && (serial & 0xFF) == static_cast<std::uint32_t>(i + 1);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(results, std::vector<int>(kReaders, 1));
  for (std::int32_t dev : handles) EXPECT_EQ(tq_exit(dev), TQ_OK);
}

}  // namespace
}  // namespace tq::testing
