// Line settings of a POSIX serial port through struct termios2, which can set
// any baud rate (28800 has no B constant). Kept apart because the kernel's
// termios2 header clashes with <termios.h>.
#pragma once

#include "link/serial_port.h"

namespace tq::posix {

bool read_line_settings(int fd, LineSettings& settings);

// Applies the settings in raw mode (8 data bits, one stop bit, no flow
// control, DTR off) and reads them back: true only when the parity asked for
// is in force afterwards.
bool apply_line_settings(int fd, const LineSettings& settings);

}  // namespace tq::posix
