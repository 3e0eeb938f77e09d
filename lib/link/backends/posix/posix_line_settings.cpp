#include "link/backends/posix/posix_line_settings.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>
#include <cerrno>

namespace tq::posix {
namespace {

bool get(int fd, termios2& tio) {
  return ioctl(fd, TCGETS2, &tio) == 0;
}

// Mark and space parity are stick parity: PARENB with CMSPAR, PARODD for mark.
tcflag_t parity_flags(Parity parity) {
  switch (parity) {
    case Parity::mark:
      return PARENB | CMSPAR | PARODD;
    case Parity::space:
      return PARENB | CMSPAR;
    case Parity::none:
      break;
  }
  return 0;
}

// Judged by CMSPAR and PARODD only: a pseudo-terminal clears PARENB on every
// change (it has no ninth bit) but keeps the other two, while a driver that
// cannot do stick parity drops CMSPAR and still reports success.
bool parity_in_force(const termios2& tio, Parity parity) {
  if (parity == Parity::none) return true;
  const bool odd = (tio.c_cflag & PARODD) != 0;
  return (tio.c_cflag & CMSPAR) != 0 && odd == (parity == Parity::mark);
}

}  // namespace

bool read_line_settings(int fd, LineSettings& settings) {
  termios2 tio{};
  if (!get(fd, tio)) return false;
  settings.baud = static_cast<std::int32_t>(tio.c_ospeed);
  if ((tio.c_cflag & CMSPAR) == 0) {
    settings.parity = Parity::none;
  } else {
    settings.parity = (tio.c_cflag & PARODD) != 0 ? Parity::mark : Parity::space;
  }
  return true;
}

bool apply_line_settings(int fd, const LineSettings& settings) {
  termios2 tio{};
  if (!get(fd, tio)) return false;

  tio.c_cflag &=
      ~(CBAUD | (CBAUD << IBSHIFT) | CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
  tio.c_cflag |=
      BOTHER | (BOTHER << IBSHIFT) | CS8 | CREAD | CLOCAL | parity_flags(settings.parity);
  tio.c_ispeed = static_cast<speed_t>(settings.baud);
  tio.c_ospeed = static_cast<speed_t>(settings.baud);
  // Raw mode: every byte value passes unchanged, no XON/XOFF, no echo.
  tio.c_iflag &=
      ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
  tio.c_oflag &= ~OPOST;
  tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;

  // Bytes still queued must leave under the parity they were written with.
  // The drain's result is not needed: a line that cannot drain fails the
  // setting that follows.
  (void)ioctl(fd, TCSBRK, 1);
  if (ioctl(fd, TCSETS2, &tio) != 0) return false;

  int dtr = TIOCM_DTR;
  // A pseudo-terminal has no modem lines and refuses with ENOTTY; that is fine.
  if (ioctl(fd, TIOCMBIC, &dtr) != 0 && errno != ENOTTY && errno != EINVAL) return false;

  termios2 now{};
  return get(fd, now) && parity_in_force(now, settings.parity);
}

}  // namespace tq::posix
