// The fixture of the end-to-end tests: the real library on the POSIX port,
// talking to the simulated reader over a pseudo-terminal reached through
// TQ_COM1 and port 0.
//
// The default reader holds one Mifare Classic 1K card in the field (serial
// bytes 11 22 33 44 in reception order, factory-fresh: all keys FF FF FF FF
// FF FF, access bytes FF 07 80 69) and a T=0 CPU card in the slot; its key
// store holds FF FF FF FF FF FF in every slot. A test that needs another
// reader derives its fixture and passes its own options:
//
//   class TwoCardTest : public tq::testing::SimReaderTest {
//    protected:
//     TwoCardTest() : SimReaderTest(two_cards()) {}
//   };
//
// With rs485 set, the fixture opens with tq_set_addr(address of the first
// station) and tq_init_485 instead of tq_init.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

#include "link/frame/exchange.h"
#include "link/session.h"
#include "simulator.h"
#include "tqreader.h"

namespace tq::testing {

class SimReaderTest : public ::testing::Test {
 protected:
  explicit SimReaderTest(tq::sim::Options options = {}, bool rs485 = false)
      : options_(std::move(options)), rs485_(rs485) {}

  void SetUp() override {
    sim = std::make_unique<tq::sim::Simulator>(options_);
    ASSERT_TRUE(sim->start()) << sim->error();
    ASSERT_EQ(setenv("TQ_COM1", sim->path().c_str(), 1), 0);
    if (rs485_) {
      tq_set_addr(options_.stations.at(0).address);
      dev = tq_init_485(0, 9600);
    } else {
      dev = tq_init(0, 9600);
    }
    ASSERT_EQ(dev, 80) << "the library could not open the simulated reader";
  }

  void TearDown() override {
    if (dev >= 0) tq_exit(dev);
    dev = -1;
    if (sim) sim->stop();
    // TQ_COM1 keeps naming the closed pty: opening port 0 without a
    // simulator then fails, rather than falling back to /dev/ttyS0.
  }

  // Raw requests on the open device, each in a session of its own, as an
  // export would send them.
  std::int16_t exchange(std::uint8_t command, std::span<const std::uint8_t> payload) {
    Session session(dev);
    return tq::exchange(session, command, payload);
  }
  std::int16_t exchange(std::uint8_t command, std::span<const std::uint8_t> payload,
                        std::span<std::uint8_t> answer, std::size_t* received) {
    Session session(dev);
    return tq::exchange(session, command, payload, answer, received);
  }
  std::int16_t exchange_exact(std::uint8_t command, std::span<const std::uint8_t> payload,
                              std::span<std::uint8_t> answer) {
    Session session(dev);
    return tq::exchange_exact(session, command, payload, answer);
  }

  // Runs f(tq::sim::Reader&) on a station under the simulator's lock.
  template <class F>
  auto reader(F&& f, std::size_t station = 0) {
    return sim->with_reader(std::forward<F>(f), station);
  }

  std::unique_ptr<tq::sim::Simulator> sim;
  std::int32_t dev = -1;

 private:
  tq::sim::Options options_;
  bool rs485_;
};

}  // namespace tq::testing
