// The Windows backend's ports and clock: COM1 to COM20, GetTickCount.
#include <array>
#include <cerrno>
#include <string>

#include "os_services.h"
#include "port_table.h"
#include "win32_api.h"
#include "win32_serial_port.h"

namespace tq::os {
namespace {

// COM10 and above exist only in the device namespace, "\\.\COM10".
constexpr int kFirstDeviceNamespacePort = 9;

std::array<win32::Win32SerialPort, kPortCount> ports;

}  // namespace

std::string default_port_name(int port_number) {
  const std::string com = "COM" + std::to_string(port_number + 1);
  return port_number < kFirstDeviceNamespacePort ? com : "\\\\.\\" + com;
}

SerialPort* open_serial(int port_number, const std::string& name, OpenError& error) {
  win32::Win32SerialPort& port = ports[static_cast<std::size_t>(port_number)];
  if (port.is_open()) {
    error = OpenError::in_use;
    set_in_use_error();
    return nullptr;
  }
  return port.open(name.c_str(), error) ? &port : nullptr;
}

void set_in_use_error() {
  // What Windows itself answers to a second opening of a COM port.
  SetLastError(ERROR_ACCESS_DENIED);
}

void clear_system_error() {
  SetLastError(ERROR_SUCCESS);
  errno = 0;
}

std::uint32_t now_ms() {
  // Wraps after 49.7 days, as the link's deadlines expect.
  return GetTickCount();
}

void sleep_ms(std::uint32_t ms) {
  Sleep(ms);
}

}  // namespace tq::os
