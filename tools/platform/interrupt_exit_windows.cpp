#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/interrupt_exit.h"

namespace tqtool {
namespace {

// The console calls the handler on a thread of its own; the line lies ready
// in a fixed buffer, written with one call before the process ends.
std::array<char, 512> g_line{};
DWORD g_line_length = 0;

BOOL WINAPI on_interrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), g_line.data(), g_line_length, &written, nullptr);
  std::_Exit(kExitInterrupted);
}

}  // namespace

InterruptExit::InterruptExit(std::string_view line) {
  const std::size_t length = std::min(line.size(), g_line.size() - 2);
  std::copy_n(line.data(), length, g_line.data());
  g_line[length] = '\r';
  g_line[length + 1] = '\n';
  g_line_length = static_cast<DWORD>(length + 2);
  SetConsoleCtrlHandler(on_interrupt, TRUE);
}

InterruptExit::~InterruptExit() {
  SetConsoleCtrlHandler(on_interrupt, FALSE);
}

}  // namespace tqtool
