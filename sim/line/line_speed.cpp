// Kept apart from the pty code: <asm/termbits.h>, which gives the baud rate
// as a number (also for rates without a B constant, such as 28800), clashes
// with <termios.h>.
#include "line/line_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace tq::sim {

std::int32_t line_baud(int fd) {
  termios2 tio{};
  if (ioctl(fd, TCGETS2, &tio) != 0) return 0;
  return static_cast<std::int32_t>(tio.c_ospeed);
}

std::int64_t line_time_ms(std::size_t count, std::int32_t baud, int bits_per_byte) {
  if (baud <= 0) return 0;
  const auto bits = static_cast<std::int64_t>(count) * bits_per_byte * 1000;
  return (bits + baud - 1) / baud;
}

}  // namespace tq::sim
