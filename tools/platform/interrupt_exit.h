// Ctrl-C during a wait that nothing can cut short (the library's own wait
// for a beep): the program ends at once with exit code 130, the shells'
// code for an interrupt, after printing a last line. Ending the process is
// what closes the port then: the system closes its descriptor and drops its
// lock, so the next program can open the reader at once.
#pragma once

#include <string_view>

namespace tqtool {

inline constexpr int kExitInterrupted = 130;

class InterruptExit {
 public:
  // Ctrl-C prints `line` and a newline on standard error and ends the
  // program, for as long as the object lives. A line that must not follow an
  // unfinished one on the terminal starts with its own newline.
  explicit InterruptExit(std::string_view line);
  ~InterruptExit();
  InterruptExit(const InterruptExit&) = delete;
  InterruptExit& operator=(const InterruptExit&) = delete;
};

}  // namespace tqtool
