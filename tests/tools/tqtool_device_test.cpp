// The reader's own devices from the shell: the light, the clock and the
// EEPROM, each checked by what reaches the reader and what comes back, and a
// chunked EEPROM write that the reader abandons part way.
#include <gtest/gtest.h>

#include <fstream>

#include "tools/support/external_reader.h"
#include "tools/support/tool_checks.h"

namespace tqtool::testing {
namespace {

// How many logged requests hold `words`.
int requests_with(const ExternalReader& reader, const std::string& words) {
  int count = 0;
  for (const std::string& line : reader.requests()) count += contains(line, words) ? 1 : 0;
  return count;
}

struct DeviceCase {
  const char* name;
  std::vector<std::string> words;  // after --device PATH
  int exit_code;
  const char* printed;  // on standard output (or, for a failure, standard error)
  // A request the reader must have seen once; "!WORDS": none holding WORDS;
  // empty: no request at all, not even the opening's.
  const char* request;
};

class DeviceCommands : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceCommands, SendWhatTheySayAndSayWhatCameBack) {
  const DeviceCase& c = GetParam();
  ExternalReader reader;
  ASSERT_TRUE(reader.started());
  std::vector<std::string> words{"--device", reader.path()};
  words.insert(words.end(), c.words.begin(), c.words.end());
  const ToolRun run = run_tool(words);
  EXPECT_EQ(run.exit_code, c.exit_code) << describe(run);
  const std::string& shown = c.exit_code == kOk ? run.out : run.err;
  EXPECT_TRUE(contains(shown, c.printed)) << describe(run);
  const std::string request = c.request;
  if (request.empty()) {
    EXPECT_TRUE(reader.requests().empty()) << describe(run);
  } else if (request.starts_with("!")) {
    EXPECT_EQ(requests_with(reader, request.substr(1)), 0) << describe(run);
  } else {
    EXPECT_EQ(requests_with(reader, c.request), 1) << describe(run);
  }
}

// The requests as the simulated reader logs them: the light command 0x58
// with state 1 or 0 in a 16-bit word, the clock as BCD YY MM DD hh mm ss and
// the weekday (2026-01-02 is a Friday, 5), EEPROM user address 0 as EEPROM
// address 400 (0x0190, low byte first) and a count byte.
INSTANTIATE_TEST_SUITE_P(
    Table, DeviceCommands,
    ::testing::Values(
        DeviceCase{"light on", {"light", "on"}, kOk, "Light on.", "light [2 bytes: 00 01]"},
        DeviceCase{"light 1", {"light", "1"}, kOk, "Light on.", "light [2 bytes: 00 01]"},
        DeviceCase{"light off", {"light", "off"}, kOk, "Light off.", "light [2 bytes: 00 00]"},
        DeviceCase{"light 0", {"light", "0"}, kOk, "Light off.", "light [2 bytes: 00 00]"},
        DeviceCase{"light maybe", {"light", "maybe"}, kUsage, "light takes on or off", ""},
        DeviceCase{"light none", {"light"}, kUsage, "light takes on or off", ""},
        DeviceCase{"clock set",
                   {"clock", "set", "260102030405"},
                   kOk,
                   "Clock set to 2026-01-02 03:04:05 Friday",
                   "settime [7 bytes: 26 01 02 03 04 05 05]"},
        DeviceCase{"clock set leap day",
                   {"clock", "set", "240229235959"},
                   kOk,
                   "2024-02-29 23:59:59 Thursday",
                   "settime [7 bytes: 24 02 29 23 59 59 04]"},
        DeviceCase{
            "clock no leap day", {"clock", "set", "260229000000"}, kUsage, "YYMMDDhhmmss", ""},
        DeviceCase{"clock month 13", {"clock", "set", "261301000000"}, kUsage, "YYMMDDhhmmss", ""},
        DeviceCase{"clock word", {"clock", "later"}, kUsage, "clock takes get, set", ""},
        DeviceCase{"clock get", {"clock", "get"}, kOk, "20", "gettime"},
        DeviceCase{"eeprom write",
                   {"eeprom", "write", "0", "A1B2C3"},
                   kOk,
                   "Wrote 3 bytes.",
                   "write_eeprom [6 bytes: 90 01 03 A1 B2 C3]"},
        DeviceCase{"eeprom write absolute",
                   {"eeprom", "write", "--absolute", "500", "0102"},
                   kOk,
                   "Wrote 2 bytes.",
                   "write_eeprom [5 bytes: F4 01 02 01 02]"},
        DeviceCase{"eeprom read",
                   {"eeprom", "read", "16", "4"},
                   kOk,
                   "   16  ",
                   "read_eeprom [3 bytes: A0 01 04]"},
        DeviceCase{"eeprom past the end",
                   {"eeprom", "write", "7790", "0102"},
                   kFailed,
                   "The user area runs from address 0 to 7790",
                   "!write_eeprom"},
        DeviceCase{"eeprom odd hex", {"eeprom", "write", "0", "A1B"}, kUsage, "not hex bytes", ""},
        DeviceCase{"eeprom no count", {"eeprom", "read", "0"}, kUsage, "ADDRESS and COUNT", ""}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

class EepromRoundTrip : public ToolFiles {};

TEST_F(EepromRoundTrip, AChunkedWriteReadsBackByteForByte) {
  std::string bytes(900, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 3);
  const std::string input = path("eeprom.bin");
  const std::string output = path("eeprom.out");
  write(input, bytes);
  ExternalReader reader;
  ASSERT_TRUE(reader.started());
  const ToolRun wrote =
      run_tool({"--device", reader.path(), "eeprom", "write", "-i", input, "100"});
  EXPECT_EQ(wrote.exit_code, kOk) << describe(wrote);
  // 900 bytes in 40-byte frames.
  EXPECT_EQ(requests_with(reader, "write_eeprom"), 23);
  const ToolRun read_back =
      run_tool({"--device", reader.path(), "eeprom", "read", "100", "900", "-o", output});
  EXPECT_EQ(read_back.exit_code, kOk) << describe(read_back);
  EXPECT_EQ(read(output), bytes);
}

TEST_F(EepromRoundTrip, AWriteStoppedPartWaySaysWhatIsWrittenAndWhatMayBe) {
  const std::string input = path("eeprom.bin");
  write(input, std::string(900, '\x5A'));
  for (const bool json : {false, true}) {
    ExternalReader reader;
    ASSERT_TRUE(reader.started());
    // The tool writes 400 bytes per library call, the library 40 per frame:
    // the 15th frame lies in the second call, user addresses 400 to 799.
    reader.stop_after("write_eeprom", 15);
    std::vector<std::string> words{"--device", reader.path(), "eeprom", "write", "-i", input, "0"};
    if (json) words.insert(words.begin(), "--json");
    const ToolRun run = run_tool(words);
    EXPECT_EQ(run.exit_code, kFailed) << describe(run);
    EXPECT_TRUE(contains(run.err, "Writing 900 EEPROM bytes at user address 0 failed"))
        << describe(run);
    EXPECT_TRUE(contains(run.err,
                         "The bytes at user addresses 0 to 399 were written; those at addresses "
                         "400 to 799 may have been written in part; those at addresses 800 to "
                         "899 were not written."))
        << describe(run);
    if (!json) continue;
    const JsonNode result = json_of(run);
    EXPECT_FALSE(result["ok"].boolean);
    EXPECT_EQ(result["written"].number, 400);
    EXPECT_EQ(result["unknown_from"].number, 400);
    EXPECT_EQ(result["unknown_count"].number, 400);
    EXPECT_EQ(result["not_written"].number, 100);
    EXPECT_TRUE(contains(result["hint"].text, "may have been written in part")) << describe(run);
  }
}

}  // namespace
}  // namespace tqtool::testing
