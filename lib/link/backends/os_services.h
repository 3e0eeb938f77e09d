// What each operating system's backend provides: its serial ports by name,
// the default name of port n, its errors and its clock. One implementation
// is built per platform; the system platform composes it with the transport
// table.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "link/serial_port.h"

namespace tq::os {

// The system's own name of port n (0 to 19) when no TQ_COM<n+1> is set.
std::string default_port_name(int port_number);

// Opens the named device for exclusive use and hands it over. On failure the
// system's own error stays where the system keeps it (errno, GetLastError).
// A device one of the `open` ports holds is refused as the system refuses a
// second opening (POSIX's lock does that by itself, also within a program).
std::unique_ptr<SerialPort> open_serial(const std::string& name,
                                        std::span<const SerialPort* const> open,
                                        OpenError& error);

// The system's last error: errno, and GetLastError() on Windows, both set;
// and read (GetLastError() on Windows).
void set_system_error(int code);
int system_error();
// Its codes for "in use" (what a second opening of a port gets) and for a
// transfer that timed out, and its words for a code.
int in_use_error();
int timed_out_error();
std::string system_error_text(int code);

// Milliseconds of a monotonic clock, wrapping at 2^32, and a sleep.
std::uint32_t now_ms();
void sleep_ms(std::uint32_t ms);

}  // namespace tq::os
