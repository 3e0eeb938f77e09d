// What a failed opening of a COM port means to the link: the port is held
// by another opening, or it cannot be opened at all.
#pragma once

#include "link/backends/win32/win32_api.h"
#include "link/serial_port.h"

namespace tq::win32 {

// ERROR_ACCESS_DENIED and ERROR_SHARING_VIOLATION mean that another handle
// (of this program or another) holds the port; every other code is a port
// that cannot be opened.
OpenError open_error_from(DWORD system_error);

}  // namespace tq::win32
