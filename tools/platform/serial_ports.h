// The serial ports a scan tries when it is given none: the names a reader may
// stand behind on this system, one file per system.
#pragma once

#include <string>
#include <vector>

namespace tqtool::platform {

// On Linux the serial devices under /dev (ttyS*, ttyUSB*, ttyACM*) and the
// stable names under /dev/serial/by-id/ in place of the devices they name; on
// Windows COM1 to COM20. In a fixed order, each port once.
std::vector<std::string> serial_port_names();

}  // namespace tqtool::platform
