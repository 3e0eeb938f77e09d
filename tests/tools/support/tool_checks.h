// What the end-to-end tests of tqtool share: exit codes, reading what the
// tool printed, and files in the test's temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/support/json_check.h"
#include "tools/support/run_tool.h"

namespace tqtool::testing {

// The exit codes the tool documents.
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;
inline constexpr int kInterrupted = 130;

inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

inline std::string describe(const ToolRun& run) {
  return "exit " + std::to_string(run.exit_code) + "\n--- stdout\n" + run.out + "--- stderr\n" +
         run.err;
}

inline JsonNode json_of(const ToolRun& run) {
  const auto parsed = parse_json(run.out);
  EXPECT_TRUE(parsed) << "not one JSON value: " << describe(run);
  return parsed.value_or(JsonNode{});
}

// One JSON object per line of standard output (JSON Lines).
inline std::vector<JsonNode> json_lines(const ToolRun& run) {
  std::vector<JsonNode> lines;
  std::istringstream text(run.out);
  for (std::string line; std::getline(text, line);) {
    const auto parsed = parse_json(line);
    EXPECT_TRUE(parsed) << "not a JSON line: " << line << "\n" << describe(run);
    if (parsed) lines.push_back(*parsed);
  }
  return lines;
}

class ToolFiles : public ::testing::Test {
 protected:
  ~ToolFiles() override {
    for (const std::string& path : paths_) std::remove(path.c_str());
  }
  // A file of this test's own: ctest runs tests side by side, so two tests
  // that name the same file must not meet in it.
  std::string path(const std::string& name) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string owner = std::string(test->test_suite_name()) + "_" + test->name();
    for (char& c : owner) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    paths_.push_back(::testing::TempDir() + "tqtool_e2e_" + owner + "_" + name);
    paths_.push_back(paths_.back() + ".json");  // a companion the tool may write
    return paths_[paths_.size() - 2];
  }
  static std::string read(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }
  static bool exists(const std::string& path) { return std::ifstream(path).good(); }
  static void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

 private:
  std::vector<std::string> paths_;
};

}  // namespace tqtool::testing
