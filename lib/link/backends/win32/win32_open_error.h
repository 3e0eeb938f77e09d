// What a failed opening of a COM port means to the link: the port is held
// by another opening, or it cannot be opened at all.
#pragma once

#include "serial_port.h"
#include "win32_api.h"

namespace tq::win32 {

// ERROR_ACCESS_DENIED and ERROR_SHARING_VIOLATION mean that another handle
// (of this program or another) holds the port; every other code is a port
// that cannot be opened.
OpenError open_error_from(DWORD system_error);

}  // namespace tq::win32
