// Ports whose name is a network address: a TCP connection and the serial
// port carried over it, owned together.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "link/backends/net/net_url.h"
#include "link/serial_port.h"

namespace tq::net {

// Opens the address (HOST:PORT, what follows the scheme) for exclusive use in
// this program, carrying the line settings as `control` says: an address
// that one of the open ports holds (by its name or by an address it resolves
// to) is refused with OpenError::in_use and Failure::in_use. Other failures
// leave the reason as the last error (net_error.h); a malformed address
// gives Failure::malformed_name.
std::unique_ptr<SerialPort> open_network_port(std::string_view address, LineControl control,
                                              std::span<const SerialPort* const> open,
                                              OpenError& error);

}  // namespace tq::net
