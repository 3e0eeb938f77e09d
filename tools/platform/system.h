// What tqtool needs from the operating system beyond the standard library,
// one file per system (system_posix.cpp, system_windows.cpp).
#pragma once

#include <ctime>
#include <string>

namespace tqtool::platform {

// The device the library opens for port n when TQ_COM<n+1> is not set:
// /dev/ttyS<n> on POSIX systems, COM<n+1> on Windows.
std::string default_port_name(int port);

// Sets a variable in this process's environment, where the library reads
// TQ_COM<n+1>; false when the system refused.
bool set_environment(const std::string& name, const std::string& value);

// The calendar fields of a moment in local time.
std::tm local_time(std::time_t moment);

// Makes standard output pass bytes unchanged, for a binary image written
// to it (Windows would turn every 0x0A into 0x0D 0x0A).
void binary_stdout();

}  // namespace tqtool::platform
