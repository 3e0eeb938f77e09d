// tqtool keeps every byte: a dump that fails never costs the file that was
// there, a partial dump says what it lacks, and a restore writes only what it
// can stand behind and says exactly how far it got.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "tools/support/external_reader.h"
#include "tools/support/tool_checks.h"

namespace tqtool::testing {
namespace {

namespace fs = std::filesystem;

// The names in the test's temporary folder that a dump of `name` may have
// left: the file, its companion, and temporary files beside them.
std::set<std::string> traces_of(const std::string& path) {
  const fs::path file(path);
  std::set<std::string> found;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    const std::string name = entry.path().filename().string();
    if (name.find(file.filename().string()) != std::string::npos) found.insert(name);
  }
  return found;
}

std::vector<std::int64_t> numbers(const JsonNode& array) {
  std::vector<std::int64_t> values;
  for (const JsonNode& item : array.items) values.push_back(item.number);
  return values;
}

const std::string kOldImage(1024, '\x5A');  // a file the user holds dear

class DumpSafety : public ToolFiles {};

TEST_F(DumpSafety, ADumpThatFailsLeavesTheOldFileUntouched) {
  const std::string good = path("good.mfd");
  write(good, kOldImage);
  const ToolRun run = run_tool({"--sim", "dump", "-o", good, "-k", "010203040506"});
  EXPECT_EQ(run.exit_code, kFailed) << describe(run);
  EXPECT_EQ(read(good), kOldImage);
  EXPECT_EQ(traces_of(good), std::set<std::string>{fs::path(good).filename().string()});
  EXPECT_TRUE(contains(run.err, "Sectors 0 to 15 could not be read")) << describe(run);
  EXPECT_TRUE(contains(run.err, "Nothing was written to " + good)) << describe(run);
  EXPECT_TRUE(contains(run.err, "--partial")) << describe(run);
  EXPECT_FALSE(contains(run.out, "Dumped")) << describe(run);
}

TEST_F(DumpSafety, APartialDumpWritesACompanionThatNamesTheMissingSectors) {
  const std::string image = path("partial.mfd");
  const ToolRun run =
      run_tool({"--sim", "--json", "script", "--keep-going"},
               "trailer 2 --new-key-a A0A1A2A3A4A5 --new-key-b B0B1B2B3B4B5\ndump -o " + image +
                   " --partial\n");
  EXPECT_EQ(run.exit_code, kFailed) << describe(run);
  const auto lines = json_lines(run);
  ASSERT_EQ(lines.size(), 2u) << describe(run);
  EXPECT_TRUE(lines[1]["written"].boolean);
  EXPECT_EQ(lines[1]["companion"].text, image + ".json");
  EXPECT_EQ(numbers(lines[1]["failed_sectors"]), (std::vector<std::int64_t>{2}));

  const auto companion = parse_json(read(image + ".json"));
  ASSERT_TRUE(companion) << read(image + ".json");
  EXPECT_EQ((*companion)["FileType"].text, "mfcard");
  EXPECT_EQ((*companion)["Card"]["UID"].text, "11223344");
  EXPECT_FALSE((*companion)["Complete"].boolean);
  EXPECT_EQ(numbers((*companion)["MissingSectors"]), (std::vector<std::int64_t>{2}));
  const JsonNode& blocks = (*companion)["blocks"];
  EXPECT_EQ(blocks.members.size(), 60u);  // 64 blocks, less the 4 of sector 2
  for (const char* unknown : {"8", "9", "10", "11"}) EXPECT_FALSE(blocks.has(unknown)) << unknown;
  EXPECT_EQ(blocks["7"].text, "FFFFFFFFFFFFFF078069FFFFFFFFFFFF");
  EXPECT_EQ((*companion)["SectorKeys"]["3"]["KeyA"].text, "FFFFFFFFFFFF");
  EXPECT_FALSE((*companion)["SectorKeys"].has("2"));
}

TEST_F(DumpSafety, ACompleteDumpReplacesAStaleCompanion) {
  const std::string image = path("again.mfd");
  ASSERT_EQ(run_tool({"--sim", "dump", "-o", image, "-k", "010203040506", "--partial"}).exit_code,
            kFailed);
  ASSERT_TRUE(exists(image + ".json"));
  const ToolRun run = run_tool({"--sim", "dump", "-o", image});
  ASSERT_EQ(run.exit_code, kOk) << describe(run);
  const auto companion = parse_json(read(image + ".json"));
  ASSERT_TRUE(companion);
  EXPECT_TRUE((*companion)["Complete"].boolean);
  EXPECT_EQ((*companion)["blocks"].members.size(), 64u);
  // The pair restores without complaint.
  EXPECT_EQ(run_tool({"--sim", "restore", image}).exit_code, kOk);
}

// The reader is unplugged in the middle of a dump: the simulated reader
// stops once it has been asked for block 21, in sector 5.
class KilledReader : public ToolFiles {
 protected:
  static constexpr int kReadsBeforeStop = 22;  // blocks 0 to 21
};

TEST_F(KilledReader, ADumpCutShortLeavesTheOldFileUntouched) {
  ExternalReader reader;
  ASSERT_TRUE(reader.started());
  const std::string good = path("cut.mfd");
  write(good, kOldImage);
  reader.stop_after("0x46 read", kReadsBeforeStop);
  const ToolRun run = run_tool({"--device", reader.path(), "dump", "-o", good});
  EXPECT_EQ(run.exit_code, kFailed) << describe(run);
  EXPECT_EQ(read(good), kOldImage);
  EXPECT_EQ(traces_of(good), std::set<std::string>{fs::path(good).filename().string()});
  EXPECT_TRUE(contains(run.err, "The dump stopped at sector ")) << describe(run);
  EXPECT_TRUE(contains(run.err, "Nothing was written to " + good)) << describe(run);
}

TEST_F(KilledReader, WithPartialTheSectorsReadAreKept) {
  const std::string complete = path("whole.mfd");
  ASSERT_EQ(run_tool({"--sim", "dump", "-o", complete}).exit_code, kOk);
  const std::string card = read(complete);

  ExternalReader reader;
  ASSERT_TRUE(reader.started());
  const std::string image = path("kept.mfd");
  write(image, kOldImage);
  reader.stop_after("0x46 read", kReadsBeforeStop);
  const ToolRun run =
      run_tool({"--device", reader.path(), "--json", "dump", "-o", image, "--partial"});
  EXPECT_EQ(run.exit_code, kFailed) << describe(run);
  const JsonNode json = json_of(run);
  EXPECT_TRUE(json["written"].boolean);
  const std::int64_t stopped = json["stopped_at"].number;
  EXPECT_GE(stopped, 5) << describe(run);
  EXPECT_LT(stopped, 16) << describe(run);

  // Every sector before the stop holds what the card holds; from the stop on
  // the image holds zeros and the companion says they are missing.
  const std::string bytes = read(image);
  ASSERT_EQ(bytes.size(), 1024u);
  const auto sector_bytes = static_cast<std::size_t>(stopped) * 64;
  EXPECT_EQ(bytes.substr(0, sector_bytes), card.substr(0, sector_bytes));
  EXPECT_EQ(bytes.substr(sector_bytes), std::string(1024 - sector_bytes, '\0'));
  const auto companion = parse_json(read(image + ".json"));
  ASSERT_TRUE(companion);
  std::vector<std::int64_t> missing;
  for (std::int64_t sector = stopped; sector < 16; ++sector) missing.push_back(sector);
  EXPECT_EQ(numbers((*companion)["MissingSectors"]), missing);
}

// Restore checks the image first and writes nothing it cannot stand behind.
class RestoreSafety : public ToolFiles {};

TEST_F(RestoreSafety, ASectorTheCompanionMarksMissingStopsTheWholeRestore) {
  const std::string image = path("holes.mfd");
  // Sector 2 gets keys the dump does not know; block 4 then changes on the
  // card, so the test can see whether anything was written back.
  const ToolRun run = run_tool({"--sim", "--json", "script", "--keep-going"},
                               "trailer 2 --new-key-a A0A1A2A3A4A5 --new-key-b B0B1B2B3B4B5\n"
                               "dump -o " +
                                   image +
                                   " --partial\n"
                                   "write 4 11111111111111111111111111111111\n"
                                   "restore " +
                                   image +
                                   "\n"
                                   "read 4\n"
                                   "restore " +
                                   image +
                                   " --skip-bad\n"
                                   "read 4\n"
                                   "read 9 -k A0A1A2A3A4A5\n");
  const auto lines = json_lines(run);
  ASSERT_EQ(lines.size(), 8u) << describe(run);
  // The refused restore: an input-file fault, and nothing written.
  EXPECT_FALSE(lines[3]["ok"].boolean);
  EXPECT_EQ(lines[3]["line"].number, 4);
  EXPECT_TRUE(contains(lines[3]["message"].text, "cannot be restored (2)")) << describe(run);
  EXPECT_TRUE(contains(run.err, "line 4: " + image +
                                    ": sector 2 cannot be restored: not read "
                                    "when the image was dumped"))
      << describe(run);
  EXPECT_EQ(lines[4]["data"].text, "11111111111111111111111111111111");
  // --skip-bad: every other sector restored, sector 2 left as the card has it.
  EXPECT_TRUE(lines[5]["ok"].boolean) << describe(run);
  EXPECT_EQ(numbers(lines[5]["left_alone"]), (std::vector<std::int64_t>{2}));
  EXPECT_EQ(lines[5]["restored"].items.size(), 15u);
  EXPECT_EQ(lines[6]["data"].text, "00000000000000000000000000000000");
  EXPECT_TRUE(lines[7]["ok"].boolean) << "sector 2 still opens with its own key: " << describe(run);
}

TEST_F(RestoreSafety, ARefusedBlockIsReportedWithTheSectorsRestoredAndNot) {
  const std::string image = path("refused.mfd");
  ASSERT_EQ(run_tool({"--sim", "dump", "-o", image}).exit_code, kOk);
  // Sector 1's data blocks become read-only (access code 2) before the restore.
  const std::string script =
      "trailer 1 --new-key-a FFFFFFFFFFFF --new-key-b FFFFFFFFFFFF --codes 2,2,2,1\n"
      "restore " +
      image + "\n";
  const ToolRun run = run_tool({"--sim", "script"}, script);
  EXPECT_EQ(run.exit_code, kFailed) << describe(run);
  EXPECT_TRUE(contains(run.out, "Restored 15 of 16 sectors")) << describe(run);
  EXPECT_TRUE(contains(run.out, "Restored: sectors 0 and 2 to 15.")) << describe(run);
  EXPECT_TRUE(contains(run.err,
                       "Sector 1 was not restored (nothing of it was written): Writing "
                       "block 4 failed: the reader answered tq_write with status 5"))
      << describe(run);
  EXPECT_TRUE(contains(run.err, "Likely cause on this reader: the block is not writable"))
      << describe(run);

  const ToolRun json = run_tool({"--sim", "--json", "script"}, script);
  const auto lines = json_lines(json);
  ASSERT_EQ(lines.size(), 2u) << describe(json);
  EXPECT_FALSE(lines[1]["ok"].boolean);
  EXPECT_EQ(numbers(lines[1]["not_restored"]), (std::vector<std::int64_t>{1}));
  EXPECT_EQ(lines[1]["sectors"].items[1]["state"].text, "not_restored");
  EXPECT_EQ(lines[1]["sectors"].items[0]["state"].text, "restored");
}

TEST_F(KilledReader, ARestoreCutShortSaysWhichSectorsWereRestored) {
  const std::string image = path("restore.mfd");
  ASSERT_EQ(run_tool({"--sim", "dump", "-o", image}).exit_code, kOk);
  for (const bool json : {false, true}) {
    ExternalReader reader;
    ASSERT_TRUE(reader.started());
    // The reader stops on the 20th write, block 20, the first of sector 5:
    // the request is on the line, and whether the card took it is not known.
    reader.stop_after("0x47 write", 20);
    std::vector<std::string> words{"--device", reader.path(), "restore", image};
    if (json) words.push_back("--json");
    const ToolRun run = run_tool(words);
    EXPECT_EQ(run.exit_code, kFailed) << describe(run);
    if (!json) {
      EXPECT_TRUE(contains(run.out, "Restored: sectors 0 to 4.")) << describe(run);
      EXPECT_TRUE(contains(run.err,
                           "Sector 5 is unknown: 0 of its blocks were written, and "
                           "block 20 may or may not have been"))
          << describe(run);
      EXPECT_TRUE(contains(run.err,
                           "Sectors 6 to 15 were not written: the restore stopped at "
                           "sector 5."))
          << describe(run);
      EXPECT_FALSE(contains(run.err, "Sector 5 was not restored")) << describe(run);
      continue;
    }
    const JsonNode result = json_of(run);
    EXPECT_EQ(result["stopped_at"].number, 5) << describe(run);
    // Restored, unknown and not restored together are every sector, split at
    // the stop.
    std::vector<std::int64_t> restored;
    std::vector<std::int64_t> not_restored;
    for (std::int64_t sector = 0; sector < 16; ++sector) {
      if (sector != 5) (sector < 5 ? restored : not_restored).push_back(sector);
    }
    EXPECT_EQ(numbers(result["restored"]), restored) << describe(run);
    EXPECT_EQ(numbers(result["unknown"]), (std::vector<std::int64_t>{5})) << describe(run);
    EXPECT_EQ(numbers(result["not_restored"]), not_restored) << describe(run);
    EXPECT_EQ(result["sectors"].items.at(5)["state"].text, "unknown") << describe(run);
    EXPECT_EQ(result["sectors"].items.at(6)["state"].text, "not_reached") << describe(run);
    EXPECT_TRUE(contains(result["message"].text, "failed")) << describe(run);
  }
}

}  // namespace
}  // namespace tqtool::testing
