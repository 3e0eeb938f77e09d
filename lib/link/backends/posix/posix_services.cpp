// The POSIX backend's ports, errors and clock: /dev/ttyS<n>, errno,
// CLOCK_MONOTONIC.
#include <time.h>
#include <cerrno>
#include <cstring>

#include "link/backends/os_services.h"
#include "link/backends/posix/posix_serial_port.h"
#include "link/backends/posix/posix_wait.h"

namespace tq::os {

// The number is used as it stands, from zero: 0 gives /dev/ttyS0, where the Windows backend gives
// COM1.
std::string default_port_name(int port_number) {
  return "/dev/ttyS" + std::to_string(port_number);
}

// The list of held ports is ignored here, because PosixSerialPort::open() itself refuses a device
// that another opening holds, in this process too.
std::unique_ptr<SerialPort> open_serial(const std::string& name,
                                        std::span<const SerialPort* const>, OpenError& error) {
  auto port = std::make_unique<posix::PosixSerialPort>();
  if (!port->open(name.c_str(), error)) return nullptr;
  return port;
}

void set_system_error(int code) {
  errno = code;
}

int system_error() {
  return errno;
}

int in_use_error() {
  return EBUSY;
}

int timed_out_error() {
  return ETIMEDOUT;
}

std::string system_error_text(int code) {
  return std::strerror(code);
}

// The cast keeps the low 32 bits, so the value wraps to 0 after about 49.7 days.
std::uint32_t now_ms() {
  return static_cast<std::uint32_t>(posix::monotonic_ms());
}

void sleep_ms(std::uint32_t ms) {
  timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
  // When a signal interrupts it, nanosleep() stores the unslept rest in left, so the next round
  // sleeps only that.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace tq::os
