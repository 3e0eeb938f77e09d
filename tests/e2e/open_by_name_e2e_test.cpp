// Readers opened by their names, with no TQ_COM<n> in the environment: the
// simulated reader by its pseudo-terminal's path, an RS-232 reader beside an
// RS-485 station, and the system's reason after the line went away.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "simulator.h"
#include "tqreader.h"
#include "tqreader_ext.h"

namespace tq::testing {
namespace {

// EEPROM address 3 holds a reader's station address.
constexpr std::int16_t kStationAddressCell = 3;

sim::Options stations(std::initializer_list<std::uint8_t> addresses) {
  sim::Options options;
  options.stations.clear();
  for (std::uint8_t address : addresses) {
    sim::StationOptions station;
    station.address = address;
    options.stations.push_back(station);
  }
  return options;
}

class OpenByNameEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int n = 1; n <= 20; ++n) unsetenv(("TQ_COM" + std::to_string(n)).c_str());
  }
};

TEST_F(OpenByNameEndToEnd, TheSimulatedReaderOpensByItsPathAndReadsABlock) {
  sim::Simulator sim;
  ASSERT_TRUE(sim.start()) << sim.error();

  const std::int32_t dev = tqx_open(sim.path().c_str(), 115200);
  ASSERT_GE(dev, 80);
  std::uint32_t serial = 0;
  ASSERT_EQ(tq_card(dev, 1, &serial), TQ_OK);
  // The default card's serial bytes 11 22 33 44, the first one lowest.
  EXPECT_EQ(serial, 0x44332211u);
  const std::array<std::uint8_t, 6> key{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  ASSERT_EQ(tq_load_key(dev, 0, 0, key.data()), TQ_OK);
  ASSERT_EQ(tq_authentication(dev, 0, 0), TQ_OK);
  std::array<std::uint8_t, 16> block{};
  ASSERT_EQ(tq_read(dev, 0, block.data()), TQ_OK);
  EXPECT_EQ(block[0], 0x11);
  EXPECT_EQ(block[3], 0x44);

  // Opened once: a second opening by the same path is refused.
  EXPECT_EQ(tqx_open(sim.path().c_str(), 9600), TQ_ERR_IN_USE);
  EXPECT_EQ(tq_exit(dev), TQ_OK);
}

TEST_F(OpenByNameEndToEnd, AnRs232ReaderAndAnRs485StationAnswerInTurn) {
  sim::Simulator point_to_point(stations({1}));
  sim::Simulator bus(stations({3, 5}));
  ASSERT_TRUE(point_to_point.start()) << point_to_point.error();
  ASSERT_TRUE(bus.start()) << bus.error();

  const std::int32_t reader = tqx_open(point_to_point.path().c_str(), 9600);
  const std::int32_t station = tqx_open_485(bus.path().c_str(), 9600, 5);
  ASSERT_GE(reader, 80);
  ASSERT_GE(station, 80);
  // The classic calls' process-wide address changes neither device.
  tq_set_addr(3);

  for (int round = 0; round < 3; ++round) {
    std::uint8_t address = 0;
    ASSERT_EQ(srd_alleeprom(station, kStationAddressCell, 1, &address), TQ_OK) << round;
    EXPECT_EQ(address, 5) << round;
    ASSERT_EQ(srd_alleeprom(reader, kStationAddressCell, 1, &address), TQ_OK) << round;
    EXPECT_EQ(address, 1) << round;
  }
  EXPECT_EQ(tq_exit(reader), TQ_OK);
  EXPECT_EQ(tq_exit(station), TQ_OK);
}

TEST_F(OpenByNameEndToEnd, ALineThatWentAwayLeavesTheSystemsReasonInErrno) {
  auto sim = std::make_unique<sim::Simulator>();
  ASSERT_TRUE(sim->start()) << sim->error();
  const std::int32_t dev = tqx_open(sim->path().c_str(), 9600);
  ASSERT_GE(dev, 80);
  sim.reset();  // the reader's end of the line closes

  errno = 0;
  std::array<std::uint8_t, 16> block{};
  const std::int16_t result = tq_read(dev, 4, block.data());
  EXPECT_TRUE(result == TQ_ERR_WRITE || result == TQ_ERR_READ) << result;
  // A pseudo-terminal whose other end closed fails with EIO.
  EXPECT_EQ(errno, EIO) << std::strerror(errno);
  EXPECT_EQ(tq_exit(dev), TQ_OK);
}

}  // namespace
}  // namespace tq::testing
