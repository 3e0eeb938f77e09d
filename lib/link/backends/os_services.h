// What each operating system's backend provides: its serial ports by name,
// the default name of port n, and its clock. One implementation is built per
// platform; the system platform composes it with the port-name rules.
#pragma once

#include <cstdint>
#include <string>

#include "serial_port.h"

namespace tq::os {

// The system's own name of port n (0 to 19) when no TQ_COM<n+1> is set.
std::string default_port_name(int port_number);

// Opens the named device for exclusive use as the port of port_number. The
// backend owns the port object; close() hands it back. On failure the
// system's own error stays where the system keeps it (errno, GetLastError).
SerialPort* open_serial(int port_number, const std::string& name, OpenError& error);

// Leaves the system's own "in use" error where the system keeps it (EBUSY
// in errno, ERROR_ACCESS_DENIED for GetLastError), for a port number that
// this program already holds.
void set_in_use_error();
// Clears it: errno, and GetLastError() on Windows.
void clear_system_error();

// Milliseconds of a monotonic clock, wrapping at 2^32, and a sleep.
std::uint32_t now_ms();
void sleep_ms(std::uint32_t ms);

}  // namespace tq::os
