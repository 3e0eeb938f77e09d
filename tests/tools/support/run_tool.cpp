/*
 * Starts the tool with fork and execv, its standard streams redirected to temporary files, and
 * gathers the results once it has ended. Standard error can go to a pseudo-terminal instead, whose
 * master end the parent must keep reading while it waits. The constructor starts the child,
 * finish() reaps it and reads the output, and the destructor kills a child that was not reaped and
 * removes the files.
 */
#include "tools/support/run_tool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace tqtool::testing {
namespace {

constexpr int kTerminalDrainMs = 200;  // how long a silent terminal is read after the tool ended

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The process id keeps test programs running side by side apart, and the counter keeps calls
// within one program apart.
std::string temp_path(const char* stem) {
  static int counter = 0;
  return ::testing::TempDir() + stem + std::to_string(getpid()) + "_" + std::to_string(counter++);
}

// Reads what stands on the terminal's master end until it stays silent or
// the slave end is gone.
void drain(int terminal, std::string& text) {
  char buffer[4096];
  while (true) {
    pollfd watch{terminal, POLLIN, 0};
    if (poll(&watch, 1, kTerminalDrainMs) <= 0) return;
    const ssize_t got = read(terminal, buffer, sizeof buffer);
    if (got <= 0) return;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace

ToolProcess::ToolProcess(const std::vector<std::string>& words, const Options& options)
    : in_path_(temp_path("tqtool_in_")),
      out_path_(temp_path("tqtool_out_")),
      err_path_(temp_path("tqtool_err_")) {
  // The temporary stream closes at the end of this statement, so the input is fully written before
  // the child opens it.
  std::ofstream(in_path_, std::ios::binary) << options.input;
  std::string slave;
  if (options.terminal_stderr) {
    terminal_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal_ >= 0 && grantpt(terminal_) == 0 && unlockpt(terminal_) == 0) {
      slave = ptsname(terminal_);
    }
  }
  std::vector<std::string> argv_words{TQTOOL_PATH};
  argv_words.insert(argv_words.end(), words.begin(), words.end());
  // These pointers lead into argv_words, which must not change until the child has called execv.
  std::vector<char*> argv;
  for (std::string& word : argv_words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // Empties the stdio buffers so that the child does not start with a copy of unwritten test
  // output.
  std::fflush(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    const int in_fd = open(in_path_.c_str(), O_RDONLY);
    const int out_fd = open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err_fd = slave.empty() ? open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                                     : open(slave.c_str(), O_RDWR | O_NOCTTY);
    // 126 and 127 lie outside the tool's own exit codes, so a failed start can be told from a
    // failed run.
    if (in_fd < 0 || out_fd < 0 || err_fd < 0) _exit(126);
    dup2(in_fd, STDIN_FILENO);
    dup2(out_fd, STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    if (terminal_ >= 0) close(terminal_);
    execv(argv[0], argv.data());
    _exit(127);
  }
}

ToolProcess::~ToolProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (terminal_ >= 0) close(terminal_);
  std::remove(in_path_.c_str());
  std::remove(out_path_.c_str());
  std::remove(err_path_.c_str());
}

ToolRun ToolProcess::finish() {
  ToolRun run;
  int status = 0;
  if (pid_ > 0) {
    while (true) {
      // A full terminal buffer would block the tool, so reading alternates with a waitpid that
      // does not block; the timeout in drain paces the loop while the terminal is silent.
      if (terminal_ >= 0) drain(terminal_, terminal_text_);
      const pid_t done = waitpid(pid_, &status, terminal_ >= 0 ? WNOHANG : 0);
      if (done == pid_) break;
      if (done < 0) break;
    }
    if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
    // Marks the child as reaped, so the destructor does not signal a process id that may belong to
    // another process by then.
    pid_ = -1;
  }
  run.out = read_file(out_path_);
  if (terminal_ >= 0) {
    // Picks up what was written between the last drain and the end of the tool.
    drain(terminal_, terminal_text_);
    run.err = terminal_text_;
  } else {
    run.err = read_file(err_path_);
  }
  return run;
}

ToolRun run_tool(const std::vector<std::string>& words, const std::string& input) {
  ToolProcess process(words, {input, false});
  return process.finish();
}

}  // namespace tqtool::testing
