// `tqtool info`: what the reader keeps about itself, in words, with the raw
// bytes under --verbose and --json.
#include <gtest/gtest.h>

#include "tools/support/external_reader.h"
#include "tools/support/tool_checks.h"

namespace tqtool::testing {
namespace {

TEST(TqtoolInfo, StationAddressAndStoredSettingsInWordsAndBytes) {
  tq::sim::Options options;
  options.stations[0].address = 7;
  ExternalReader reader(options);
  ASSERT_TRUE(reader.started());
  const std::vector<std::string> bus{"--device", reader.path(), "--rs485", "7"};
  const auto with = [&](std::vector<std::string> words) {
    words.insert(words.begin(), bus.begin(), bus.end());
    return words;
  };
  // Display mode 1, brightness 2, control mode 3, where the library's setters store them.
  ASSERT_EQ(run_tool(with({"eeprom", "write", "-a", "392", "010203"})).exit_code, kOk);

  const ToolRun json = run_tool(with({"--json", "info"}));
  ASSERT_EQ(json.exit_code, kOk) << describe(json);
  const JsonNode info = json_of(json);
  EXPECT_EQ(info["link"].text, "RS-485, station 7");
  EXPECT_EQ(info["station_address"].number, 7);
  EXPECT_EQ(info["display_mode"].number, 1);
  EXPECT_EQ(info["brightness"].number, 2);
  EXPECT_EQ(info["control_mode"].number, 3);
  EXPECT_EQ(info["settings_bytes"].text, "010203");
  ASSERT_FALSE(info["status"].text.empty());

  const ToolRun text = run_tool(with({"info"}));
  ASSERT_EQ(text.exit_code, kOk) << describe(text);
  EXPECT_TRUE(contains(text.out, "Station  7 (the RS-485 address the reader keeps")) << text.out;
  EXPECT_TRUE(contains(text.out, "Settings display mode 01, brightness 02, control mode 03 "))
      << text.out;
  EXPECT_TRUE(contains(text.out, "Version  not available")) << text.out;
  // The status bytes have no documented meaning: their count in words, the bytes on request.
  const std::size_t status_bytes = info["status"].text.size() / 2;
  EXPECT_TRUE(contains(text.out, "Status   " + std::to_string(status_bytes) + " bytes that only"))
      << text.out;

  const ToolRun verbose = run_tool(with({"info", "--verbose"}));
  ASSERT_EQ(verbose.exit_code, kOk) << describe(verbose);
  std::string spaced;
  for (std::size_t i = 0; i < info["status"].text.size(); i += 2) {
    spaced += (i == 0 ? "" : " ") + info["status"].text.substr(i, 2);
  }
  EXPECT_TRUE(contains(verbose.out, "Status   " + spaced + " (tq_get_status")) << verbose.out;
  EXPECT_TRUE(contains(verbose.out, "EEPROM byte 3 = 07")) << verbose.out;
  EXPECT_TRUE(contains(verbose.out, "EEPROM bytes 392-394 = 01 02 03")) << verbose.out;
}

}  // namespace
}  // namespace tqtool::testing
