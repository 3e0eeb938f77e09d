// The build without the simulated reader: --sim says so.
#include "session/sim_launcher.h"

namespace tqtool {

bool SimulatedReader::available() {
  return false;
}

std::unique_ptr<SimulatedReader> SimulatedReader::start(const GlobalOptions&, std::string& error) {
  error = "This tqtool was built without the simulated reader, so --sim is not available.";
  return nullptr;
}

}  // namespace tqtool
