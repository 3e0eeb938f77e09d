// The serial port and clock services the link is built on. The frame link and
// everything above it reach the operating system only through these classes,
// so tests can put a scripted reader and a virtual clock in their place.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tq {

enum class Parity : std::uint8_t { none, mark, space };

// The line settings the library controls: 8 data bits, one stop bit, no flow
// control, DTR off and raw mode are always applied with them.
struct LineSettings {
  std::int32_t baud = 9600;
  Parity parity = Parity::none;
};

// Time-outs with the meaning they have for a Windows COM port: a read returns
// when all requested bytes came, when more than read_interval_ms pass between
// two received bytes, or when read_per_byte_ms * count + read_constant_ms
// have passed in all; a write gives up after write_per_byte_ms * count +
// write_constant_ms.
struct PortTimeouts {
  std::uint32_t read_interval_ms;
  std::uint32_t read_per_byte_ms;
  std::uint32_t read_constant_ms;
  std::uint32_t write_per_byte_ms;
  std::uint32_t write_constant_ms;
};

class SerialPort {
 public:
  virtual ~SerialPort() = default;

  // Both are hints; a port that cannot take them keeps its own.
  virtual void set_buffer_sizes(std::size_t input, std::size_t output) = 0;
  virtual void set_timeouts(const PortTimeouts& timeouts) = 0;

  virtual bool read_settings(LineSettings& settings) = 0;
  // True only when the port reports the settings in force afterwards.
  virtual bool apply_settings(const LineSettings& settings) = 0;

  // Lets the output go out, then throws away whatever is waiting to be read.
  virtual void purge() = 0;

  // Bytes moved (0 when nothing came or went within the time-outs), or -1 when
  // the transfer failed.
  virtual std::int32_t read(std::span<std::uint8_t> dest) = 0;
  virtual std::int32_t write(std::span<const std::uint8_t> src) = 0;

  virtual bool close() = 0;
};

enum class OpenError : std::uint8_t { none, in_use, failed };

// The operating system as the link sees it: ports by number, and time.
class Platform {
 public:
  virtual ~Platform() = default;

  // Opens port 0 to 19 for exclusive use; null with the reason on failure.
  // The platform owns the port object; close() hands it back.
  virtual SerialPort* open_port(int port_number, OpenError& error) = 0;

  // Milliseconds of a monotonic clock, wrapping at 2^32.
  virtual std::uint32_t now_ms() = 0;
  virtual void sleep_ms(std::uint32_t ms) = 0;

  // Clears the system's last error (errno, and GetLastError() on Windows), so
  // that a failure with no system error behind it does not seem to have one.
  virtual void clear_system_error() { errno = 0; }
};

// The platform in use: the system's own unless a test installed another.
Platform& platform();
// Installs a platform; null returns to the system's own.
void use_platform(Platform* replacement);

// The system's own platform (POSIX serial ports and CLOCK_MONOTONIC).
Platform& system_platform();

}  // namespace tq
