// The library and tqtool against Debian's ser2net speaking RFC 2217, with
// the simulated reader on the pty behind it: the tool's demo, a dump and a
// restore, RS-485 with the address byte under mark parity, and a server
// that dies or stops in the middle of an exchange.
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "net_e2e/net_reader_fixture.h"
#include "tools/support/run_tool.h"

namespace tq::testing {
namespace {

using tqtool::testing::run_tool;
using tqtool::testing::ToolRun;
using Clock = std::chrono::steady_clock;

// The reader command that reads a block (from the reader's command table).
constexpr int kReadBlockCommand = 0x46;
// A block with every byte the carriers could mangle: Telnet's IAC (FF), CR
// and LF, the link's DLE and STX.
constexpr std::array<std::uint8_t, 16> kAwkwardBlock{
    0xFF, 0x0D, 0x0A, 0x10, 0xFF, 0xFF, 0x0D, 0x00, 0x02, 0x03, 0x10, 0x10, 0xFF, 0x0D, 0x15, 0xFF};
constexpr const char* kAwkwardHex = "FF0D0A10FFFF0D0002031010FF0D15FF";
constexpr std::array<std::uint8_t, 6> kFactoryKey{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Card, key and authentication for block 4 (sector 1) on an open device.
::testing::AssertionResult open_sector_1(std::int32_t dev) {
  std::uint32_t serial = 0;
  if (const int r = tq_card(dev, 1, &serial)) return ::testing::AssertionFailure() << "card " << r;
  if (const int r = tq_load_key(dev, 0, 1, kFactoryKey.data())) {
    return ::testing::AssertionFailure() << "load key " << r;
  }
  if (const int r = tq_authentication(dev, 0, 1)) {
    return ::testing::AssertionFailure() << "authentication " << r;
  }
  return ::testing::AssertionSuccess();
}

class Rfc2217EndToEnd : public NetReaderTest {};

TEST_F(Rfc2217EndToEnd, TqtoolDemoRunsOverTheNetwork) {
  const ToolRun run = run_tool({"--device", url, "demo"});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("the reader on " + url), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Every step worked."), std::string::npos) << run.out;
}

TEST_F(Rfc2217EndToEnd, BytesThatTelnetAndTheLinkEscapeCrossUnchanged) {
  dev = tq_init(0, 9600);
  ASSERT_EQ(dev, 80);
  ASSERT_TRUE(open_sector_1(dev));
  ASSERT_EQ(tq_write(dev, 4, kAwkwardBlock.data()), TQ_OK);
  std::array<std::uint8_t, 16> back{};
  ASSERT_EQ(tq_read(dev, 4, back.data()), TQ_OK);
  EXPECT_EQ(back, kAwkwardBlock);
}

TEST_F(Rfc2217EndToEnd, OpenedByItsUrlWithNoPortNumberInvolved) {
  unsetenv("TQ_COM1");
  dev = tqx_open(url.c_str(), 9600);
  ASSERT_GE(dev, 80);
  ASSERT_TRUE(open_sector_1(dev));
  ASSERT_EQ(tq_write(dev, 4, kAwkwardBlock.data()), TQ_OK);
  std::array<std::uint8_t, 16> back{};
  ASSERT_EQ(tq_read(dev, 4, back.data()), TQ_OK);
  EXPECT_EQ(back, kAwkwardBlock);
  // The same server under the same name is this program's already.
  EXPECT_EQ(tqx_open(url.c_str(), 9600), TQ_ERR_IN_USE);
}

TEST_F(Rfc2217EndToEnd, DumpAndRestoreWithTqtool) {
  const std::string image = ::testing::TempDir() + "net_dump_" + std::to_string(getpid()) + ".mfd";
  ToolRun run = run_tool({"--device", url, "write", "4", kAwkwardHex});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  run = run_tool({"--device", url, "dump", "-o", image});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::ifstream file(image, std::ios::binary);
  const std::vector<std::uint8_t> dumped((std::istreambuf_iterator<char>(file)), {});
  ASSERT_EQ(dumped.size(), 1024u);
  EXPECT_TRUE(std::equal(kAwkwardBlock.begin(), kAwkwardBlock.end(), dumped.begin() + 64));

  run = run_tool({"--device", url, "write", "4", std::string(32, '0')});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  run = run_tool({"--device", url, "restore", image});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  std::remove(image.c_str());

  dev = tq_init(0, 9600);
  ASSERT_EQ(dev, 80);
  ASSERT_TRUE(open_sector_1(dev));
  std::array<std::uint8_t, 16> back{};
  ASSERT_EQ(tq_read(dev, 4, back.data()), TQ_OK);
  EXPECT_EQ(back, kAwkwardBlock);
}

TEST_F(Rfc2217EndToEnd, AServerKilledMidExchangeFailsTheCallAndEveryLaterOneAtOnce) {
  dev = tq_init(0, 9600);
  ASSERT_EQ(dev, 80);
  ASSERT_TRUE(open_sector_1(dev));
  signal_on_request.number = SIGKILL;
  signal_on_request.command = kReadBlockCommand;
  std::array<std::uint8_t, 16> block{};
  const auto start = Clock::now();
  const int result = tq_read(dev, 4, block.data());
  const auto took = Clock::now() - start;
  // A failed read, a failed write, or the link giving up on its tries.
  EXPECT_TRUE(result == TQ_ERR_READ || result == TQ_ERR_WRITE || result == TQ_ERR_LINK ||
              result == TQ_ERR_TIMEOUT)
      << result;
  // The system's reason stays for the caller: the lost connection, or the
  // time-out of a server that went quiet before it closed.
  EXPECT_NE(errno, 0) << result;
  // Not a speed target: the bound of three tries with their pauses, so a
  // hang shows as a failure here and not as the suite's time-out.
  EXPECT_LT(took, std::chrono::seconds(10));

  const auto again = Clock::now();
  EXPECT_EQ(tq_beep(dev, 1), TQ_ERR_WRITE);
  EXPECT_LT(Clock::now() - again, std::chrono::seconds(1));
  EXPECT_EQ(tq_exit(dev), TQ_OK);
  dev = -1;
}

TEST_F(Rfc2217EndToEnd, AServerThatStopsAnsweringTimesOutAndServesAgainWhenItResumes) {
  dev = tq_init(0, 9600);
  ASSERT_EQ(dev, 80);
  ASSERT_TRUE(open_sector_1(dev));
  ASSERT_EQ(tq_write(dev, 4, kAwkwardBlock.data()), TQ_OK);
  signal_on_request.number = SIGSTOP;
  signal_on_request.command = kReadBlockCommand;
  std::array<std::uint8_t, 16> block{};
  const auto start = Clock::now();
  const int result = tq_read(dev, 4, block.data());
  const auto took = Clock::now() - start;
  EXPECT_TRUE(result == TQ_ERR_LINK || result == TQ_ERR_TIMEOUT) << result;
  EXPECT_LT(took, std::chrono::seconds(15));

  server.signal(SIGCONT);
  // What piled up while it stood still (the host's repeated STX, the
  // reader's unanswered answer) now crosses the line while the reader works
  // through it, and a call made in that moment may meet its leftovers. An
  // application retries: within a few calls the block comes back whole, and
  // no call before that claims success.
  constexpr int kCallsAfterResume = 4;
  int last = TQ_ERR_LINK;
  for (int call = 0; call < kCallsAfterResume && last != TQ_OK; ++call) {
    block.fill(0);
    last = tq_read(dev, 4, block.data());
    EXPECT_TRUE(last == TQ_OK || last == TQ_ERR_LINK || last == TQ_ERR_TIMEOUT) << last;
  }
  ASSERT_EQ(last, TQ_OK);
  EXPECT_EQ(block, kAwkwardBlock);
}

// Two stations on the bus behind ser2net: 1 with the default card, 0xFF
// (Telnet's IAC as the address byte) with a card whose serial holds IAC,
// CR, DLE and STX.
sim::Options two_stations() {
  sim::StationOptions first;
  sim::StationOptions second;
  second.address = 0xFF;
  second.cards = {sim::CardSpec{sim::CardType::classic_1k, {0xFF, 0x0D, 0x10, 0x02}, {}}};
  sim::Options options;
  options.stations = {first, second};
  return options;
}

class Rs485OverRfc2217 : public NetReaderTest {
 protected:
  Rs485OverRfc2217() : NetReaderTest(Accepter::rfc2217, two_stations()) {}
};

// The simulated station echoes an address and answers only when the byte
// came with mark parity on the pty, and ser2net puts mark parity there
// (CMSPAR|PARODD) only as told by SET-PARITY: every answer proves the order.
TEST_F(Rs485OverRfc2217, EachStationAnswersItsAddressSentUnderMarkParity) {
  tq_set_addr(0xFF);
  dev = tq_init_485(0, 9600);
  ASSERT_EQ(dev, 80);
  std::uint32_t serial = 0;
  ASSERT_EQ(tq_card(dev, 1, &serial), TQ_OK);
  EXPECT_EQ(serial, 0x02100DFFu);
  ASSERT_EQ(tq_exit(dev), TQ_OK);

  tq_set_addr(1);
  dev = tq_init_485(0, 9600);
  ASSERT_EQ(dev, 80);
  ASSERT_EQ(tq_card(dev, 1, &serial), TQ_OK);
  EXPECT_EQ(serial, 0x44332211u);
  const auto seen = [](sim::Reader& r) { return r.exchanges().size(); };
  // Reset and probe at each opening, then the card's three commands.
  EXPECT_EQ(reader(seen, 0), 5u);
  EXPECT_EQ(reader(seen, 1), 5u);
}

TEST_F(Rs485OverRfc2217, TqtoolReachesAStationOverTheNetwork) {
  const ToolRun run = run_tool({"--device", url, "--rs485", "255", "card"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("02100DFF"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace tq::testing
