/*
 * Asks the C runtime whether the descriptor behind a standard stream is a character device.
 */
#include <io.h>

#include <cstdio>

#include "platform/terminal.h"

namespace tqtool {

bool is_terminal(StandardStream stream) {
  switch (stream) {
    case StandardStream::kInput:
      // _isatty() promises only a nonzero value, not 1.
      return _isatty(_fileno(stdin)) != 0;
    case StandardStream::kOutput:
      return _isatty(_fileno(stdout)) != 0;
    case StandardStream::kError:
      return _isatty(_fileno(stderr)) != 0;
  }
  return false;
}

}  // namespace tqtool
