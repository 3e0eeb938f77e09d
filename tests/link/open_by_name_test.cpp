// Opening readers by name: the handle chosen, the route each device keeps,
// and the refusals, on fake ports named as a program would name them.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "link/commands.h"
#include "support/link_state_access.h"
#include "support/reader_fixture.h"
#include "tqreader.h"
#include "tqreader_ext.h"

namespace tq::testing {
namespace {

class OpenByNameTest : public ::testing::Test {
 protected:
  OpenByNameTest() {
    reset_link_state();
    use_platform(&platform);
    platform.other_names["/dev/ttyUSB0"] = 3;
    platform.other_names["/dev/ttyUSB1"] = 4;
    platform.other_names["rfc2217://reader.example:7001"] = 5;
  }
  ~OpenByNameTest() override {
    for (int number = 0; number < kPortCount; ++number) clear_port(number);
    use_platform(nullptr);
    reset_link_state();
  }

  ScriptedReader& reader_on(int n) {
    return *readers_.emplace_back(std::make_unique<ScriptedReader>(platform.port(n)));
  }

  FakePlatform platform;
  std::vector<std::unique_ptr<ScriptedReader>> readers_;
};

TEST_F(OpenByNameTest, HandlesAreTakenFromTheTopAndAnswerLikeAnyOther) {
  reader_on(3).answer(0).answer(0, {0, 0}).answer(0, {0x04, 0x00});
  reader_on(4).answer(0).answer(0, {0, 0});

  EXPECT_EQ(tqx_open("/dev/ttyUSB0", 19200), 99);
  EXPECT_EQ(tqx_open("/dev/ttyUSB1", 19200), 98);
  EXPECT_EQ(platform.port(3).settings.baud, 19200);
  EXPECT_EQ(platform.port(3).input_buffer, 2048u);

  // Every export takes the handle: a reader-status answer comes back as is.
  std::uint16_t card_type = 0;
  EXPECT_EQ(tq_request(99, 1, &card_type), TQ_OK);
  EXPECT_EQ(tq_exit(99), TQ_OK);
  EXPECT_EQ(tq_exit(98), TQ_OK);
  EXPECT_FALSE(platform.port(3).open);
}

TEST_F(OpenByNameTest, AStationOpenedByNameKeepsItsAddressWhateverTheProcessWideOnes) {
  // The station at address 0x07 on its own bus, and an RS-232 reader.
  ScriptedReader& station = reader_on(3);
  station.echo_address(0x07).answer(0).echo_address(0x07).answer(0, {0, 0});
  station.echo_address(0x07).answer(0, {0x04, 0x00});
  ScriptedReader& rs232 = reader_on(4);
  rs232.answer(0).answer(0, {0, 0}).answer(0, {0x04, 0x00});

  ASSERT_EQ(tqx_open_485("/dev/ttyUSB0", 9600, 0x07), 99);
  ASSERT_EQ(tqx_open("/dev/ttyUSB1", 9600), 98);
  // Neither the process-wide address nor a classic opening's link mode
  // reaches the devices opened by name.
  tq_set_addr(0x30);
  EXPECT_EQ(link_state().link_mode, kLinkRs232);

  std::uint16_t card_type = 0;
  EXPECT_EQ(tq_request(99, 1, &card_type), TQ_OK);
  EXPECT_EQ(tq_request(98, 1, &card_type), TQ_OK);

  // The station's frames went under space parity after its address under
  // mark; the RS-232 reader's line never left "none".
  for (const LineByte& byte : platform.port(4).host_bytes()) {
    EXPECT_EQ(byte.parity, Parity::none);
  }
  EXPECT_EQ(platform.port(3).applied.front().parity, Parity::mark);
  EXPECT_EQ(station.steps_left(), 0u);
  EXPECT_EQ(rs232.steps_left(), 0u);
}

TEST_F(OpenByNameTest, RefusalsAndTheirCodes) {
  reader_on(3).answer(0).answer(0, {0, 0});
  ASSERT_EQ(tqx_open("/dev/ttyUSB0", 9600), 99);

  errno = 0;
  EXPECT_EQ(tqx_open("/dev/ttyUSB0", 9600), TQ_ERR_IN_USE);
  EXPECT_EQ(errno, EBUSY);
  // The port number behind a handle taken by name is in use for tq_init.
  errno = 0;
  EXPECT_EQ(tq_init(19, 9600), TQ_ERR_IN_USE);
  EXPECT_EQ(errno, EBUSY);

  EXPECT_EQ(tqx_open(nullptr, 9600), TQ_ERR_PARAM);
  EXPECT_EQ(tqx_open("", 9600), TQ_ERR_PARAM);
  EXPECT_EQ(tqx_open_485(nullptr, 9600, 1), TQ_ERR_PARAM);

  errno = 0;
  EXPECT_EQ(tqx_open("/dev/nothing-here", 9600), TQ_ERR_OPEN);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(platform.opened, (std::vector<int>{3}));
}

TEST_F(OpenByNameTest, ASilentReaderFailsTheOpeningAndFreesTheHandle) {
  reader_on(3);  // takes nothing
  EXPECT_EQ(tqx_open("/dev/ttyUSB0", 9600), TQ_ERR_OPEN);
  EXPECT_EQ(errno, 0);
  EXPECT_FALSE(platform.port(3).open);
  EXPECT_FALSE(is_open(99));
}

TEST_F(OpenByNameTest, OnceThePortNumbersHandlesAreTakenNamesGetHandlesFromAHundredUp) {
  for (int n = 0; n < kPortCount; ++n) {
    reader_on(n).answer(0).answer(0, {0, 0});
    ASSERT_EQ(tq_init(static_cast<std::int16_t>(n), 9600), 80 + n);
  }
  for (int n : {20, 21, 22}) reader_on(n).answer(0).answer(0, {0, 0});
  EXPECT_EQ(tqx_open("fake:20", 9600), 100);
  EXPECT_EQ(tqx_open("fake:21", 9600), 101);
  EXPECT_EQ(tq_exit(100), TQ_OK);
  EXPECT_EQ(tqx_open("fake:22", 9600), 100);
  // Every export takes them: the reader behind 101 answers.
  reader_on(21).answer(0);
  EXPECT_EQ(tq_beep(101, 0), TQ_OK);
}

TEST_F(OpenByNameTest, ADeviceOpenedByNameKeepsItsOwnCardType) {
  reader_on(0).answer(0).answer(0, {0, 0}).answer(0, {0x10, 0x00});
  reader_on(3).answer(0).answer(0, {0, 0}).answer(0, {0x04, 0x00});
  ASSERT_EQ(tq_init(0, 9600), 80);
  ASSERT_EQ(tqx_open("/dev/ttyUSB0", 9600), 99);
  std::uint16_t card_type = 0;
  EXPECT_EQ(tq_request(80, 1, &card_type), TQ_OK);  // a card of type 16 on the classic device
  EXPECT_EQ(tq_request(99, 1, &card_type), TQ_OK);  // a Mifare Classic 1K on the named one
  EXPECT_EQ(link_state().last_card_type, 16);       // the named device's answer left it alone
  EXPECT_EQ(Session(99).card_type(), 4);
}

TEST_F(OpenByNameTest, APortOpenedAgainCarriesOnItsSequenceAndANewPortStartsAfterTheLastFrame) {
  // Opening sends two frames (configuration, probe): sequence 0 and 1.
  ScriptedReader& first = reader_on(3);
  first.answer(0).answer(0, {0, 0}).answer(0);
  ASSERT_EQ(tqx_open("/dev/ttyUSB0", 9600), 99);
  EXPECT_EQ(tq_beep(99, 0), TQ_OK);  // 2
  ASSERT_EQ(tq_exit(99), TQ_OK);
  // Another port, never opened before: it starts where the process left off.
  ScriptedReader& second = reader_on(4);
  second.answer(0).answer(0, {0, 0});
  ASSERT_EQ(tqx_open("/dev/ttyUSB1", 9600), 99);
  // The first port again, while the second is open: it carries on at 3.
  first.answer(0).answer(0, {0, 0});
  ASSERT_EQ(tqx_open("/dev/ttyUSB0", 9600), 98);

  std::vector<int> first_sequence;
  for (const Request& request : first.requests()) first_sequence.push_back(request.sequence);
  EXPECT_EQ(first_sequence, (std::vector<int>{0, 1, 2, 3, 4}));
  std::vector<int> second_sequence;
  for (const Request& request : second.requests()) second_sequence.push_back(request.sequence);
  EXPECT_EQ(second_sequence, (std::vector<int>{3, 4}));
}

TEST(DeviceTableTest, HoldsOneThousandAndTwentyDevicesAndRefusesTheNext) {
  DeviceTable table;
  for (int i = 0; i < 1020; ++i) {
    const Reservation reservation =
        table.reserve_free("reader " + std::to_string(i), LinkRoute{kLinkRs232, 0});
    ASSERT_EQ(reservation.claim, Claim::claimed) << i;
    ASSERT_EQ(reservation.dev, i < 20 ? 99 - i : 100 + (i - 20)) << i;
  }
  EXPECT_EQ(table.reserve_free("one more", LinkRoute{kLinkRs232, 0}).claim,
            Claim::no_handle_free);
  EXPECT_EQ(table.reserve_free("reader 7", LinkRoute{kLinkRs232, 0}).claim, Claim::name_taken);
}

}  // namespace
}  // namespace tq::testing
