// The kinds of port a name can open, one row each, chosen by the form of the
// name: a URL's scheme, or a device path or COM port for any other name.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "serial_port.h"

namespace tq {

// Opens the named port for exclusive use and hands it over; null with the
// reason on failure. `open` lists the ports this program holds already.
using PortOpener = std::unique_ptr<SerialPort> (*)(const std::string& name,
                                                   std::span<const SerialPort* const> open,
                                                   OpenError& error);

struct Transport {
  std::string_view scheme;  // what the name begins with, in lower case; "" for any name
  PortOpener open;
};

// The transport of a name: the first row whose scheme begins it, read
// without regard to case.
const Transport& transport_of(std::string_view name);

}  // namespace tq
