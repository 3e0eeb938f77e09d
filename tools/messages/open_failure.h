// Why the reader could not be opened, in the user's terms: a missing path, a
// folder, something that is not a serial device, no permission, a port in
// use, a port where no reader answers, or a network connection that failed.
#pragma once

#include <optional>
#include <string>

#include "platform/files/device_path.h"
#include "platform/system_error.h"

namespace tqtool {

struct OpenFailure {
  std::string port_name;     // the path or the URL opened
  int status = 0;            // what the opening call returned
  SystemError system_error;  // the system's reason, left by the opening call
  // What stands at the path; nothing for a network address.
  std::optional<DevicePath> path;
  int baud = 0;
  std::optional<int> rs485_address;
  NetworkReason network = NetworkReason::kNone;  // for a network address
};

// True for a port name that is a URL (it holds "://"), whatever its scheme:
// the library reads it as an address, never as a path, so no path checks
// apply to it.
bool is_network_port(const std::string& port_name);

// One sentence (or two) for the failure, ending with the status code's name
// and number.
std::string open_failure_sentence(const OpenFailure& failure);

}  // namespace tqtool
