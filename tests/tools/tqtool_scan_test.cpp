// tqtool scan finds a reader on a pseudo-terminal at the rate it is asked
// for, the stations on an RS-485 bus, and leaves a port that another
// program holds alone.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tools/support/external_reader.h"
#include "tools/support/tool_checks.h"

namespace tqtool::testing {
namespace {

// One rate in two forms: baud is the word handed to --baud, expected the number that the text line
// and the JSON must show for it.
struct RateCase {
  const char* baud;
  int expected;
};

class ScanRate : public ::testing::TestWithParam<RateCase> {};

// Three runs of the tool use one reader process in turn, so each run has to let go of the port
// before the next can open it.
TEST_P(ScanRate, FindsTheReaderAtTheRateAskedForInTextAndJson) {
  ExternalReader reader;
  ASSERT_TRUE(reader.started());
  const RateCase& rate = GetParam();

  const ToolRun text = run_tool({"scan", "--baud", rate.baud, reader.path()});
  EXPECT_EQ(text.exit_code, kOk) << describe(text);
  EXPECT_TRUE(contains(text.out, reader.path() + "  " + std::to_string(rate.expected) +
                                     " baud, RS-232: a reader answered"))
      << describe(text);
  EXPECT_TRUE(contains(text.out, "Found 1 reader.")) << describe(text);

  const ToolRun json = run_tool({"scan", "--json", "--baud", rate.baud, reader.path()});
  EXPECT_EQ(json.exit_code, kOk) << describe(json);
  const JsonNode result = json_of(json);
  EXPECT_TRUE(result["ok"].boolean);
  EXPECT_EQ(result["found"].number, 1);
  const JsonNode& port = result["ports"].items.at(0);
  EXPECT_EQ(port["port"].text, reader.path());
  EXPECT_EQ(port["state"].text, "found");
  // Ends the test when the list has another length, because the lines below index items[0].
  ASSERT_EQ(port["readers"].items.size(), 1u) << describe(json);
  EXPECT_EQ(port["readers"].items[0]["baud"].number, rate.expected);
  EXPECT_EQ(port["readers"].items[0]["link"].text, "RS-232");
  // The probe's answer: the reader's status bytes, at least the four the
  // reader always sends.
  EXPECT_GE(port["readers"].items[0]["status"].text.size(), 8u) << describe(json);
  // The port was closed again: the reader can be opened after the scan.
  EXPECT_EQ(run_tool({"--device", reader.path(), "info"}).exit_code, kOk);
}

INSTANTIATE_TEST_SUITE_P(Rates, ScanRate,
                         ::testing::Values(RateCase{"9600", 9600}, RateCase{"115200", 115200}));

tq::sim::Options bus_of(std::initializer_list<std::uint8_t> addresses) {
  tq::sim::Options options;
  // Default options already hold a station, so the list is emptied first. bus_of({3, 7, 9}) then
  // has exactly those three, in that order.
  options.stations.clear();
  for (std::uint8_t address : addresses) {
    tq::sim::StationOptions station;
    station.address = address;
    options.stations.push_back(station);
  }
  return options;
}

TEST(Scan, FindsTheStationsOfABusAmongTheAddressesTried) {
  ExternalReader reader(bus_of({3, 7, 9}));
  ASSERT_TRUE(reader.started());
  // Stations 6 and 8 are silent; 7 answers; 3 and 9 lie outside the range.
  const ToolRun text = run_tool({"scan", "--baud", "9600", "--rs485", "6-8", reader.path()});
  EXPECT_EQ(text.exit_code, kOk) << describe(text);
  EXPECT_TRUE(contains(text.out, "9600 baud, RS-485 station 7: a reader answered"))
      << describe(text);
  EXPECT_FALSE(contains(text.out, "station 3")) << describe(text);
  EXPECT_TRUE(contains(text.out, "Found 1 reader.")) << describe(text);

  const ToolRun json =
      run_tool({"scan", "--json", "--baud", "9600", "--rs485", "7-9", reader.path()});
  EXPECT_EQ(json.exit_code, kOk) << describe(json);
  const JsonNode result = json_of(json);
  // Both ends of 7-9 are tried: 7 and 9 answer and 8 is silent, which makes two.
  EXPECT_EQ(result["found"].number, 2);
  EXPECT_EQ(result["stations"]["first"].number, 7);
  EXPECT_EQ(result["stations"]["last"].number, 9);
  const JsonNode& readers = result["ports"].items.at(0)["readers"];
  ASSERT_EQ(readers.items.size(), 2u) << describe(json);
  EXPECT_EQ(readers.items[0]["station"].number, 7);
  EXPECT_EQ(readers.items[1]["station"].number, 9);
  EXPECT_EQ(readers.items[1]["link"].text, "RS-485");
}

TEST(Scan, LeavesAPortThatAnotherProgramHoldsAlone) {
  ExternalReader reader;
  ASSERT_TRUE(reader.started());
  // Another program's lock, as the library itself takes it.
  const int held = ::open(reader.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // A flock lock belongs to the open file, so the tool's own open of the port meets this one as a
  // foreign lock. LOCK_NB turns a port that is already locked into a failed assertion instead of a
  // wait. The descriptor has to stay open across the run, since closing it gives the lock up.
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  const ToolRun run = run_tool({"scan", "--json", reader.path()});
  ::close(held);
  EXPECT_EQ(run.exit_code, kFailed) << describe(run);
  // Taken by value, so the node does not depend on how long the result of json_of lives.
  const JsonNode port = json_of(run)["ports"].items.at(0);
  EXPECT_EQ(port["state"].text, "in_use");
  EXPECT_EQ(port["status"].number, -36);
  EXPECT_TRUE(port["readers"].items.empty());
  // Nothing was sent to the reader behind the held port.
  EXPECT_TRUE(reader.requests().empty());
}

struct BadPortCase {
  const char* name;
  const char* words;
};

// ToolFiles already brings gtest's Test base, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second one.
class ScanBadPort : public ToolFiles, public ::testing::WithParamInterface<BadPortCase> {};

TEST_P(ScanBadPort, SaysWhyThePortDidNotOpen) {
  // A name that starts with a slash is used as it stands; any other is placed in the test's
  // temporary folder.
  const std::string port = GetParam().name[0] == '/' ? GetParam().name : path(GetParam().name);
  // The result is not checked, since a folder that is already there serves the case as well.
  if (std::string(GetParam().name) == "folder") ::mkdir(port.c_str(), 0700);
  const ToolRun run = run_tool({"scan", "--baud", "9600", port});
  EXPECT_EQ(run.exit_code, kFailed) << describe(run);
  EXPECT_TRUE(contains(run.out, port + "  " + GetParam().words)) << describe(run);
  EXPECT_TRUE(contains(run.out, "No reader found.")) << describe(run);
}

INSTANTIATE_TEST_SUITE_P(
    Ports, ScanBadPort,
    ::testing::Values(BadPortCase{"/nonexistent/ttyUSB9", "cannot be opened: No such file"},
                      BadPortCase{"folder", "cannot be opened: Is a directory"}));

TEST(ScanUsage, RefusesAWrongRateOrStationRange) {
  // The range 9-3 runs backwards, and 1-256 ends one above the largest address that eight bits
  // hold. The exit code tells a refused command line (kUsage) from a port that did not open, which
  // gives kFailed in the test above.
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"scan", "--baud", "4800", "/dev/null"},
        std::vector<std::string>{"scan", "--rs485", "9-3", "/dev/null"},
        std::vector<std::string>{"scan", "--rs485", "1-256", "/dev/null"}}) {
    const ToolRun run = run_tool(words);
    EXPECT_EQ(run.exit_code, kUsage) << describe(run);
    EXPECT_TRUE(run.out.empty()) << describe(run);
  }
}

}  // namespace
}  // namespace tqtool::testing
