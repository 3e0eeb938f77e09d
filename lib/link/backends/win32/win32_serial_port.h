// A serial port of Windows: a COM port opened for exclusive use, with
// blocking (not overlapped) transfers under COMMTIMEOUTS, which are the
// link's own time-out model. A write run is gathered and goes to the system
// in one WriteFile (gathering_port.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "link/backends/gathering_port.h"
#include "link/backends/win32/win32_api.h"

namespace tq::win32 {

class Win32SerialPort final : public GatheringPort {
 public:
  Win32SerialPort() = default;
  Win32SerialPort(const Win32SerialPort&) = delete;
  Win32SerialPort& operator=(const Win32SerialPort&) = delete;
  // A port dropped without close() still gives its device back.
  ~Win32SerialPort() override;

  bool is_open() const { return handle_ != INVALID_HANDLE_VALUE; }
  // Opens the device by name with share mode 0; refuses with
  // OpenError::in_use when another handle holds it. On failure the system's
  // reason stays in GetLastError().
  bool open(const char* name, OpenError& error);

  // The device as Windows names it whatever the spelling: "COM7", "com7"
  // and "\\.\COM7" are one port.
  static std::string device_of(const std::string& name);
  const std::string& device() const { return device_; }

  void set_buffer_sizes(std::size_t input, std::size_t output) override;
  void set_timeouts(const PortTimeouts& timeouts) override;
  bool read_settings(LineSettings& settings) override;
  bool apply_settings(const LineSettings& settings) override;
  void purge() override;
  std::int32_t read(std::span<std::uint8_t> dest) override;
  bool close() override;

  // The GetLastError() of the last call that failed on this port.
  int system_error() const override { return static_cast<int>(last_error_); }

 private:
  bool fail();
  // One WriteFile under the write time-outs, per byte and constant.
  std::int32_t write_direct(std::span<const std::uint8_t> bytes) override;
  void keep_timed_out() override { last_error_ = ERROR_TIMEOUT; }

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  std::string device_;
  DWORD last_error_ = ERROR_SUCCESS;
  // The settings applied and judged since opening. The port is ours alone,
  // so they are the ones in force.
  std::optional<LineSettings> in_force_;
};

}  // namespace tq::win32
