#include "platform/serial_ports.h"
#include "platform/system.h"

namespace tqtool::platform {

namespace {
constexpr int kPortCount = 20;  // COM1 to COM20, the ports the library numbers
}  // namespace

std::vector<std::string> serial_port_names() {
  std::vector<std::string> names;
  for (int port = 0; port < kPortCount; ++port) names.push_back(default_port_name(port));
  return names;
}

}  // namespace tqtool::platform
