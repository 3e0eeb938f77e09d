/*
 * Asks the system whether the descriptor behind a standard stream is a terminal.
 */
#include <unistd.h>

#include "platform/terminal.h"

namespace tqtool {

bool is_terminal(StandardStream stream) {
  switch (stream) {
    case StandardStream::kInput:
      return isatty(STDIN_FILENO) == 1;
    case StandardStream::kOutput:
      return isatty(STDOUT_FILENO) == 1;
    case StandardStream::kError:
      return isatty(STDERR_FILENO) == 1;
  }
  // Reached only by a value outside the enumerators.
  return false;
}

}  // namespace tqtool
