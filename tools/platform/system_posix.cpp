/*
 * The POSIX side of the small system services: port names, environment, local time and output
 * mode.
 */
#include <cstdlib>

#include "platform/system.h"

namespace tqtool::platform {

std::string default_port_name(int port) {
  return "/dev/ttyS" + std::to_string(port);
}

bool set_environment(const std::string& name, const std::string& value) {
  // The 1 lets the new value replace one the user has already set.
  return setenv(name.c_str(), value.c_str(), 1) == 0;
}

std::tm local_time(std::time_t moment) {
  std::tm fields{};
  // The _r form fills the caller's own structure, where localtime() would share a static one.
  localtime_r(&moment, &fields);
  return fields;
}

void binary_stdout() {
  // Standard output passes bytes unchanged already.
}

}  // namespace tqtool::platform
