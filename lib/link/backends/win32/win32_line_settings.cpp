#include "link/backends/win32/win32_line_settings.h"

namespace tq::win32 {

BYTE dcb_parity(Parity parity) {
  switch (parity) {
    case Parity::mark:
      return MARKPARITY;
    case Parity::space:
      return SPACEPARITY;
    case Parity::none:
      break;
  }
  return NOPARITY;
}

LineSettings line_settings_of(const DCB& dcb) {
  LineSettings settings;
  settings.baud = static_cast<std::int32_t>(dcb.BaudRate);
  switch (dcb.Parity) {
    case MARKPARITY:
      settings.parity = Parity::mark;
      break;
    case SPACEPARITY:
      settings.parity = Parity::space;
      break;
    default:
      settings.parity = Parity::none;
      break;
  }
  return settings;
}

void put_line_settings(DCB& dcb, const LineSettings& settings) {
  dcb.BaudRate = static_cast<DWORD>(settings.baud);
  dcb.ByteSize = 8;
  dcb.StopBits = ONESTOPBIT;
  dcb.Parity = dcb_parity(settings.parity);
  // The parity bit is checked on reception whenever one is sent.
  dcb.fParity = settings.parity != Parity::none;

  // Windows knows only binary mode: no end-of-file character processing.
  dcb.fBinary = TRUE;
  dcb.fDtrControl = DTR_CONTROL_DISABLE;

  // No flow control of any kind: the reader drives none of these lines, and
  // a port left with a handshake by another program would hold every byte.
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  if (dcb.fRtsControl == RTS_CONTROL_HANDSHAKE) dcb.fRtsControl = RTS_CONTROL_ENABLE;

  // Every byte value passes unchanged, and a line error does not stop the
  // port until someone clears it: a 0x00 or a byte with a parity error is
  // data to the link, which judges frames by their check byte.
  dcb.fNull = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fAbortOnError = FALSE;
}

bool parity_took(std::optional<BYTE> reported, Parity asked) {
  return !reported || *reported == dcb_parity(asked);
}

}  // namespace tq::win32
