// Runs the built tqtool as a child process and collects what it printed.
#pragma once

#include <sys/types.h>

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

// A tqtool started in the background, for a test that acts on it while it
// runs (stops its reader, interrupts it); stopped and reaped by its process
// id at the latest when the object goes.
class ToolProcess {
 public:
  struct Options {
    std::string input;             // on standard input
    bool terminal_stderr = false;  // standard error on a pseudo-terminal, as a person sees it
  };
  ToolProcess(const std::vector<std::string>& words, const Options& options);
  ~ToolProcess();
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;

  pid_t pid() const { return pid_; }
  // Waits for the tool to end and collects what it printed.
  ToolRun finish();

 private:
  pid_t pid_ = -1;
  int terminal_ = -1;  // the pseudo-terminal's master end, when standard error is on it
  std::string in_path_, out_path_, err_path_;
  std::string terminal_text_;
};

}  // namespace tqtool::testing
