// The POSIX backend's ports and clock: /dev/ttyS<n>, CLOCK_MONOTONIC.
#include <time.h>
#include <array>
#include <cerrno>

#include "os_services.h"
#include "port_table.h"
#include "posix_serial_port.h"
#include "posix_wait.h"

namespace tq::os {
namespace {

std::array<posix::PosixSerialPort, kPortCount> ports;

}  // namespace

std::string default_port_name(int port_number) {
  return "/dev/ttyS" + std::to_string(port_number);
}

SerialPort* open_serial(int port_number, const std::string& name, OpenError& error) {
  posix::PosixSerialPort& port = ports[static_cast<std::size_t>(port_number)];
  if (port.is_open()) {
    error = OpenError::in_use;
    set_in_use_error();
    return nullptr;
  }
  return port.open(name.c_str(), error) ? &port : nullptr;
}

void set_in_use_error() {
  errno = EBUSY;
}

void clear_system_error() {
  errno = 0;
}

std::uint32_t now_ms() {
  return static_cast<std::uint32_t>(posix::monotonic_ms());
}

void sleep_ms(std::uint32_t ms) {
  timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace tq::os
