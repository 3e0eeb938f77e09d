// The frame link of the real library on the POSIX port against the simulated
// reader: opening, probe, framed exchanges with stuffing, the reader's faults
// and the host's retries, exclusive use, and the RS-485 address step.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "e2e/sim_fixture.h"
#include "link/commands.h"
#include "link/frame/exchange.h"

namespace tq::testing {
namespace {

using sim::Fault;

// Tests the link at two levels: raw exchange() calls with answers compared byte for byte, and
// exported calls made while the simulator misbehaves. A fault is armed through reader() before the
// call and is either used up by one try or lasts until clear(). TearDown closes any dev that is
// not negative, so a test that closes the device itself must set dev to -1 or open it again. The
// RS-485 tests run on a line with two stations, where tq_set_addr() chooses the one addressed.
class LinkEndToEnd : public SimReaderTest {};

// Walks the reader's own record, so it has to be called inside a reader() callback, under the
// simulator's lock; the returned codes are a copy.
std::vector<std::uint8_t> commands_seen(sim::Reader& reader) {
  std::vector<std::uint8_t> codes;
  for (const auto& exchange : reader.exchanges()) codes.push_back(exchange.command);
  return codes;
}

TEST_F(LinkEndToEnd, OpeningSendsConfigurationAndProbe) {
  const auto seen = reader([](sim::Reader& r) { return commands_seen(r); });
  EXPECT_EQ(seen, (std::vector<std::uint8_t>{cmd::kConfig, cmd::kProbe}));
  EXPECT_EQ(tq_exit(dev), TQ_OK);
  // Keeps TearDown from closing the device a second time.
  dev = -1;
}

TEST_F(LinkEndToEnd, StuffedBytesCrossBothWays) {
  // Address 0x10, count 2, data 10 10: DLE in every field of the request.
  const std::array<std::uint8_t, 5> write{0x10, 0x00, 0x02, 0x10, 0x10};
  ASSERT_EQ(exchange(cmd::kWriteEeprom, write), TQ_OK);
  // Reads from one cell earlier than the write: the FF in front shows that the neighbouring cell
  // was not touched.
  const std::array<std::uint8_t, 3> read{0x0F, 0x00, 0x03};
  std::array<std::uint8_t, 3> answer{};
  ASSERT_EQ(exchange_exact(cmd::kReadEeprom, read, answer), TQ_OK);
  EXPECT_EQ(answer, (std::array<std::uint8_t, 3>{0xFF, 0x10, 0x10}));
}

TEST_F(LinkEndToEnd, ReaderStatusComesBackUnchanged) {
  const std::array<std::uint8_t, 2> light{0x00, 0x07};  // the reader takes only 0 and 1
  EXPECT_EQ(exchange(cmd::kLight, light), sim::status::kBadParameter);
}

struct FaultCase {
  const char* name;
  Fault fault;
};

// The fixture already derives from Test, so the parameter comes in through WithParamInterface.
class OneFault : public LinkEndToEnd, public ::testing::WithParamInterface<FaultCase> {};

// Each fault, once, costs the host one try and no more.
TEST_P(OneFault, HostRecoversOnItsNextTry) {
  reader([](sim::Reader& r) { r.faults().inject(GetParam().fault); });
  EXPECT_EQ(tq_config(dev, 3, 4), TQ_OK);
  reader([](sim::Reader& r) {
    // Proves that the fault really struck; otherwise the test would also pass if it had never been
    // triggered.
    EXPECT_FALSE(r.faults().armed(GetParam().fault));
    // 3 and 4 differ from the initial 0 and 0, so the repeated request did take effect.
    EXPECT_EQ(r.switches().config, (std::array<std::uint8_t, 2>{3, 4}));
  });
}

INSTANTIATE_TEST_SUITE_P(Faults, OneFault,
                         ::testing::Values(FaultCase{"nak", Fault::nak_request},
                                           FaultCase{"silent", Fault::silent},
                                           FaultCase{"check", Fault::wrong_check},
                                           FaultCase{"stuffing", Fault::stuffing_error},
                                           FaultCase{"closing", Fault::no_dle_etx}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkEndToEnd, RequestRefusedOnEveryTryFailsTheExchange) {
  reader([](sim::Reader& r) { r.faults().inject(Fault::nak_request, sim::kUntilCleared); });
  EXPECT_EQ(tq_reset(dev, 0), TQ_ERR_LINK);
  reader([](sim::Reader& r) { r.faults().clear(); });
  // A failed exchange leaves the device open and usable, with no need to open it again.
  EXPECT_EQ(tq_reset(dev, 0), TQ_OK);
}

TEST_F(LinkEndToEnd, AnswerWithWrongCheckOnEveryTryFailsTheExchange) {
  // Here it is the answer that is spoilt on each try, not the request that is refused.
  reader([](sim::Reader& r) { r.faults().inject(Fault::wrong_check, sim::kUntilCleared); });
  EXPECT_EQ(tq_reset(dev, 0), TQ_ERR_LINK);
  reader([](sim::Reader& r) { r.faults().clear(); });
  EXPECT_EQ(tq_reset(dev, 0), TQ_OK);
}

TEST_F(LinkEndToEnd, SecondOpeningOfAnOpenPortIsRefused) {
  EXPECT_EQ(tq_init(0, 9600), TQ_ERR_IN_USE);
}

TEST_F(LinkEndToEnd, SilentReaderFailsTheOpeningAndFreesThePort) {
  ASSERT_EQ(tq_exit(dev), TQ_OK);
  dev = -1;
  // Armed before the opening, because the opening itself talks to the reader and fails when
  // nothing answers.
  reader([](sim::Reader& r) { r.faults().inject(Fault::silent, sim::kUntilCleared); });
  EXPECT_EQ(tq_init(0, 9600), TQ_ERR_OPEN);
  reader([](sim::Reader& r) { r.faults().clear(); });
  dev = tq_init(0, 9600);
  // Getting 80 again shows that the failed opening kept neither the port nor its device number.
  EXPECT_EQ(dev, 80);
}

TEST_F(LinkEndToEnd, ReopenedPortIsServedAgain) {
  ASSERT_EQ(tq_exit(dev), TQ_OK);
  dev = tq_init(0, 19200);
  ASSERT_EQ(dev, 80);
  EXPECT_EQ(tq_config(dev, 0, 0), TQ_OK);
}

sim::Options two_stations() {
  sim::Options options;
  // Replaces the default station list, so index 0 is address 5 and index 1 is address 9.
  options.stations = {sim::StationOptions{}, sim::StationOptions{}};
  options.stations[0].address = 5;
  options.stations[1].address = 9;
  return options;
}

class Rs485EndToEnd : public SimReaderTest {
 protected:
  Rs485EndToEnd() : SimReaderTest(two_stations(), true) {}
};

TEST_F(Rs485EndToEnd, AddressedStationAnswersAndTheOtherStaysSilent) {
  // The device was opened with address 5; the new address applies to the next call without
  // reopening.
  ASSERT_EQ(tq_set_addr(9), TQ_OK);
  EXPECT_EQ(tq_config(dev, 7, 7), TQ_OK);
  reader(
      [](sim::Reader& r) {
        EXPECT_EQ(r.switches().config, (std::array<std::uint8_t, 2>{7, 7}));
      },
      1);
  reader(
      [](sim::Reader& r) {
        // Station 5 still has its initial setting, so it did not act on the request meant for 9.
        EXPECT_EQ(r.switches().config, (std::array<std::uint8_t, 2>{0, 0}));
      },
      0);
}

TEST_F(Rs485EndToEnd, OpeningResetsAndProbesTheAddressedStation) {
  const auto seen = reader([](sim::Reader& r) { return commands_seen(r); }, 0);
  // Unlike the RS-232 opening, this one starts with a reset instead of the configuration.
  EXPECT_EQ(seen, (std::vector<std::uint8_t>{cmd::kReset, cmd::kProbe}));
  EXPECT_TRUE(reader([](sim::Reader& r) { return r.exchanges().empty(); }, 1));
}

TEST_F(Rs485EndToEnd, NoStationOrAWrongEchoFailsTheAddressStep) {
  ASSERT_EQ(tq_set_addr(7), TQ_OK);
  EXPECT_EQ(tq_reset(dev, 1), TQ_ERR_ADDRESS_ECHO);
  ASSERT_EQ(tq_set_addr(5), TQ_OK);
  // Armed for one time only: the call below still fails, so a wrong echo is not retried as a frame
  // fault is, and the following call succeeds.
  reader([](sim::Reader& r) { r.faults().inject(Fault::wrong_address_echo); }, 0);
  EXPECT_EQ(tq_reset(dev, 1), TQ_ERR_ADDRESS_ECHO);
  EXPECT_EQ(tq_reset(dev, 1), TQ_OK);
}

}  // namespace
}  // namespace tq::testing
