/*
 * The Windows side of the same services, built on the C runtime's own variants of the calls.
 */
#include <fcntl.h>
#include <io.h>
#include <cstdio>
#include <cstdlib>

#include "platform/system.h"

namespace tqtool::platform {

std::string default_port_name(int port) {
  // COM10 and above exist only in the device namespace.
  const std::string com = "COM" + std::to_string(port + 1);
  // Port 8 gives COM9, port 9 gives \\.\COM10.
  return port < 9 ? com : "\\\\.\\" + com;
}

bool set_environment(const std::string& name, const std::string& value) {
  return _putenv_s(name.c_str(), value.c_str()) == 0;
}

std::tm local_time(std::time_t moment) {
  std::tm fields{};
  // This localtime_s() takes the result first and the moment second.
  localtime_s(&fields, &moment);
  return fields;
}

void binary_stdout() {
  // Text still in the buffer must leave under the old mode, before the switch.
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace tqtool::platform
