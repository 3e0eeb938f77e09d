// Runs the built tqtool as a child process and collects what it printed.
#pragma once

#include <string>
#include <vector>

namespace tqtool::testing {

struct ToolRun {
  int exit_code = -1;  // -1 when the tool did not end normally
  std::string out;     // standard output
  std::string err;     // standard error
};

// Runs tqtool with the words (no shell), feeding `input` on standard input.
ToolRun run_tool(const std::vector<std::string>& words, const std::string& input = "");

}  // namespace tqtool::testing
