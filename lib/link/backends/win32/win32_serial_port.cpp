#include "link/backends/win32/win32_serial_port.h"

#include <winioctl.h>

#include <cctype>

#include "link/backends/win32/win32_line_settings.h"
#include "link/backends/win32/win32_open_error.h"

namespace tq::win32 {
namespace {

constexpr DWORD kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;

bool same(const LineSettings& a, const LineSettings& b) {
  return a.baud == b.baud && a.parity == b.parity;
}

bool get_state(HANDLE handle, DCB& dcb) {
  dcb = DCB{};
  dcb.DCBlength = sizeof dcb;
  return GetCommState(handle, &dcb) != FALSE;
}

// IOCTL_SERIAL_GET_LINE_CONTROL and its answer, as the driver kit's
// ntddser.h defines them (the user-mode headers of MinGW cannot include it).
constexpr DWORD kGetLineControl =
    CTL_CODE(FILE_DEVICE_SERIAL_PORT, 21, METHOD_BUFFERED, FILE_ANY_ACCESS);
struct SerialLineControl {
  UCHAR stop_bits;
  UCHAR parity;
  UCHAR word_length;
};

// The parity the port names for its line, asked as GetCommState asks it but
// into a buffer of our own: GetCommState copies the answer from its stack,
// which Wine leaves unset when the termios flags match no parity (mark and
// space on a pseudo-terminal).
bool reported_parity(HANDLE handle, std::optional<BYTE>& parity) {
  constexpr UCHAR kUnnamed = 0xFF;
  SerialLineControl line{};
  line.parity = kUnnamed;
  DWORD returned = 0;
  if (!DeviceIoControl(handle, kGetLineControl, nullptr, 0, &line, sizeof line, &returned,
                       nullptr)) {
    return false;
  }
  parity.reset();
  if (line.parity <= SPACEPARITY) parity = line.parity;
  return true;
}

// Sets the line, and when the driver refuses a stick parity, sets it again
// by way of no parity: Wine refuses to set the stick parity that a
// pseudo-terminal already has (ERROR_INVALID_PARAMETER; the pty keeps no
// parity bit, so the one asked for seems not to take when nothing else
// changes), which an opening meets when an earlier one left the line in
// mark. A driver that cannot do stick parity refuses both times.
bool set_state(HANDLE handle, DCB& dcb) {
  if (SetCommState(handle, &dcb)) return true;
  if (dcb.Parity == NOPARITY) return false;
  DCB plain = dcb;
  plain.Parity = NOPARITY;
  plain.fParity = FALSE;
  return SetCommState(handle, &plain) && SetCommState(handle, &dcb);
}

}  // namespace

bool Win32SerialPort::fail() {
  last_error_ = GetLastError();
  return false;
}

std::string Win32SerialPort::device_of(const std::string& name) {
  std::string device = name;
  if (device.rfind("\\\\.\\", 0) == 0) device.erase(0, 4);
  for (char& c : device) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return device;
}

bool Win32SerialPort::open(const char* name, OpenError& error) {
  // Share mode 0: Windows refuses every other opening while we hold it.
  // Blocking transfers: no FILE_FLAG_OVERLAPPED.
  const HANDLE handle = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    last_error_ = GetLastError();
    error = open_error_from(last_error_);
    return false;
  }
  handle_ = handle;
  device_ = device_of(name);
  last_error_ = ERROR_SUCCESS;
  in_force_.reset();
  error = OpenError::none;
  return true;
}

void Win32SerialPort::set_buffer_sizes(std::size_t input, std::size_t output) {
  // A hint to the driver; one that keeps its own sizes is no failure.
  if (!SetupComm(handle_, static_cast<DWORD>(input), static_cast<DWORD>(output))) fail();
}

void Win32SerialPort::set_timeouts(const PortTimeouts& timeouts) {
  // The link's time-outs are COMMTIMEOUTS already, field for field.
  COMMTIMEOUTS values{};
  values.ReadIntervalTimeout = timeouts.read_interval_ms;
  values.ReadTotalTimeoutMultiplier = timeouts.read_per_byte_ms;
  values.ReadTotalTimeoutConstant = timeouts.read_constant_ms;
  values.WriteTotalTimeoutMultiplier = timeouts.write_per_byte_ms;
  values.WriteTotalTimeoutConstant = timeouts.write_constant_ms;
  if (!SetCommTimeouts(handle_, &values)) fail();
}

bool Win32SerialPort::read_settings(LineSettings& settings) {
  DCB dcb;
  if (!get_state(handle_, dcb)) return fail();
  // Once applied, our own record is the better answer: Wine reports no
  // parity for mark and space on a pseudo-terminal, and 28800 baud, which it
  // sets through a custom divisor, as 38400.
  settings = in_force_ ? *in_force_ : line_settings_of(dcb);
  return true;
}

bool Win32SerialPort::apply_settings(const LineSettings& settings) {
  // Bytes written before the change leave under the settings they were
  // written under.
  if (!sent_all()) return false;
  DCB dcb;
  if (!get_state(handle_, dcb)) return fail();
  // Nothing to change. The first frame after an RS-485 opening asks for the
  // mark parity the opening set, and Wine refuses to set a pseudo-terminal's
  // stick parity again (ERROR_INVALID_PARAMETER).
  if (in_force_ && same(*in_force_, settings)) return true;

  in_force_.reset();
  put_line_settings(dcb, settings);
  if (!set_state(handle_, dcb)) return fail();

  // Read back: a driver may take the call and keep another parity. When
  // GetCommState shows another, the port's own report of its line decides.
  DCB now;
  if (!get_state(handle_, now)) return fail();
  if (now.Parity != dcb_parity(settings.parity)) {
    std::optional<BYTE> reported;
    if (!reported_parity(handle_, reported)) return fail();
    if (!parity_took(reported, settings.parity)) {
      last_error_ = ERROR_INVALID_PARAMETER;
      return false;
    }
  }
  in_force_ = settings;
  return true;
}

void Win32SerialPort::purge() {
  // Let our own last byte (the DLE that accepted an answer) go out first, so
  // that only stale input is thrown away.
  (void)send_pending();
  if (!FlushFileBuffers(handle_)) fail();
  if (!PurgeComm(handle_, kPurgeAll)) fail();
}

std::int32_t Win32SerialPort::read(std::span<std::uint8_t> dest) {
  // What was gathered goes out before anything is awaited.
  if (!sent_all()) return -1;
  DWORD moved = 0;
  if (!ReadFile(handle_, dest.data(), static_cast<DWORD>(dest.size()), &moved, nullptr)) {
    fail();
    return -1;
  }
  return static_cast<std::int32_t>(moved);
}

std::int32_t Win32SerialPort::write_direct(std::span<const std::uint8_t> bytes) {
  const DWORD count = static_cast<DWORD>(bytes.size());
  DWORD moved = 0;
  if (!WriteFile(handle_, bytes.data(), count, &moved, nullptr)) {
    fail();
    return -1;
  }
  return static_cast<std::int32_t>(count - moved);
}

Win32SerialPort::~Win32SerialPort() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

bool Win32SerialPort::close() {
  // The link ends every run it writes; this is for a caller that did not.
  (void)send_pending();
  const HANDLE handle = handle_;
  handle_ = INVALID_HANDLE_VALUE;
  in_force_.reset();
  if (handle == INVALID_HANDLE_VALUE) return false;
  if (!CloseHandle(handle)) return fail();
  return true;
}

}  // namespace tq::win32
