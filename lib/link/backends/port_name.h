// The device a port number opens: the system's own name, unless the
// environment variable TQ_COM<n+1> names another device.
#pragma once

#include <string>

namespace tq {

// Read at every opening, so a program can point a port elsewhere between two.
std::string port_name(int port_number);

}  // namespace tq
