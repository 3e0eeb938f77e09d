// Ports whose name is a network address: one slot per port number, each a
// TCP connection and the serial port carried over it.
#pragma once

#include <string>

#include "serial_port.h"

namespace tq::net {

// Opens the named address as port port_number (0 to 19) for exclusive use
// in this process: a port number already open, or an address that another
// port number holds (by its name or by an address it resolves to), is
// refused with OpenError::in_use and Failure::in_use. Other failures leave
// the reason as the last error (net_error.h); a malformed name gives
// Failure::malformed_name. The slot owns the port; close() gives it back.
SerialPort* open_network_port(int port_number, const std::string& name, OpenError& error);

}  // namespace tq::net
