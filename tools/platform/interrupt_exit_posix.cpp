#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "platform/interrupt_exit.h"

namespace tqtool {
namespace {

// The handler may only use what is safe in a signal handler: the line lies
// ready in a fixed buffer, and write() and _exit() do the rest.
std::array<char, 512> g_line{};
std::size_t g_line_length = 0;
struct sigaction g_previous {};

extern "C" void on_interrupt(int) {
  const ssize_t ignored = ::write(STDERR_FILENO, g_line.data(), g_line_length);
  (void)ignored;  // nothing is left to do about a failed write here
  _exit(kExitInterrupted);
}

}  // namespace

InterruptExit::InterruptExit(std::string_view line) {
  const std::size_t length = std::min(line.size(), g_line.size() - 1);
  std::copy_n(line.data(), length, g_line.data());
  g_line[length] = '\n';
  g_line_length = length + 1;
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &g_previous);
}

InterruptExit::~InterruptExit() {
  sigaction(SIGINT, &g_previous, nullptr);
}

}  // namespace tqtool
