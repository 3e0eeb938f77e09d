// The Windows backend's ports, errors and clock: COM1 to COM20,
// GetLastError, GetTickCount.
#include <cerrno>
#include <string>

#include "link/backends/os_services.h"
#include "link/backends/win32/win32_api.h"
#include "link/backends/win32/win32_serial_port.h"

namespace tq::os {
namespace {

// COM10 and above exist only in the device namespace, "\\.\COM10".
constexpr int kFirstDeviceNamespacePort = 9;
// Winsock's WSAETIMEDOUT, which a network port leaves; winsock2.h stays out
// of the serial backend.
constexpr int kSocketTimedOut = 10060;

// errno beside GetLastError(), for callers that read only errno: the nearest
// C code of a Windows one.
int errno_of(int code) {
  switch (code) {
    case ERROR_SUCCESS:
      return 0;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return EBUSY;
    case ERROR_TIMEOUT:
    case kSocketTimedOut:
      return ETIMEDOUT;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    default:
      return EIO;
  }
}

}  // namespace

std::string default_port_name(int port_number) {
  const std::string com = "COM" + std::to_string(port_number + 1);
  return port_number < kFirstDeviceNamespacePort ? com : "\\\\.\\" + com;
}

std::unique_ptr<SerialPort> open_serial(const std::string& name,
                                        std::span<const SerialPort* const> open,
                                        OpenError& error) {
  // Windows refuses a second opening itself (share mode 0), but Wine lets it
  // through: a port this program holds, under any spelling of its name, is
  // refused here as Windows would.
  const std::string device = win32::Win32SerialPort::device_of(name);
  for (const SerialPort* held : open) {
    const auto* serial = dynamic_cast<const win32::Win32SerialPort*>(held);
    if (serial != nullptr && serial->device() == device) {
      error = OpenError::in_use;
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
  }
  auto port = std::make_unique<win32::Win32SerialPort>();
  if (!port->open(name.c_str(), error)) return nullptr;
  return port;
}

void set_system_error(int code) {
  errno = errno_of(code);
  SetLastError(static_cast<DWORD>(code));
}

int system_error() {
  return static_cast<int>(GetLastError());
}

int in_use_error() {
  // What Windows itself answers to a second opening of a COM port.
  return ERROR_ACCESS_DENIED;
}

int timed_out_error() {
  return ERROR_TIMEOUT;
}

std::string system_error_text(int code) {
  char text[256];
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
  std::string words(text, length);
  // FormatMessage ends its text with a full stop and a line break.
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.')) {
    words.pop_back();
  }
  return words.empty() ? "error " + std::to_string(code) : words;
}

std::uint32_t now_ms() {
  // Wraps after 49.7 days, as the link's deadlines expect.
  return GetTickCount();
}

void sleep_ms(std::uint32_t ms) {
  Sleep(ms);
}

}  // namespace tq::os
