// The link's line settings in a Windows device control block (DCB).
#pragma once

#include <optional>

#include "link/backends/win32/win32_api.h"
#include "link/serial_port.h"

namespace tq::win32 {

// The baud rate and parity a DCB holds, as the link names them. A parity
// the link never sets (odd, even) reads as none.
LineSettings line_settings_of(const DCB& dcb);

// Puts the settings into a DCB read from the port: the baud rate and parity
// asked for, 8 data bits, one stop bit, DTR off, no flow control of any kind,
// and every byte value passed unchanged. What the link does not own (RTS
// held on or toggled for an RS-485 converter, the special characters) stays
// as the port had it.
void put_line_settings(DCB& dcb, const LineSettings& settings);

// The DCB value of a parity.
BYTE dcb_parity(Parity parity);

// Judges a parity switch by the parity the port reports for its line
// afterwards; empty when it names none of the five. Windows names the parity
// it was given. Wine derives it from the termios flags and names none for
// mark and space on a pseudo-terminal, which keeps no parity bit: the switch
// stands there as SetCommState reported it.
bool parity_took(std::optional<BYTE> reported, Parity asked);

}  // namespace tq::win32
