// Whether a standard stream is a terminal: progress bars, prompts and the
// waiting line are drawn only for a person, never into a file or a pipe.
#pragma once

namespace tqtool {

enum class StandardStream { kInput, kOutput, kError };

bool is_terminal(StandardStream stream);

}  // namespace tqtool
