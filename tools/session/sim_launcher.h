// The simulated reader that --sim starts in this process on a pseudo-terminal.
#pragma once

#include <memory>
#include <string>

#include "session/tool_context.h"

namespace tqtool {

class SimulatedReader {
 public:
  // Starts the simulator with the card and contact card that the --sim-*
  // options name. Nothing, with the error sentence set, when it cannot start.
  static std::unique_ptr<SimulatedReader> start(const GlobalOptions& options, std::string& error);
  // False in a build without the simulated reader (Windows).
  static bool available();
  virtual ~SimulatedReader() = default;
  // The pseudo-terminal to open as the reader's port.
  virtual std::string path() const = 0;
};

}  // namespace tqtool
