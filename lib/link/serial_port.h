// The serial port and clock services the link is built on. The frame link and
// everything above it reach the operating system only through these classes,
// so tests can put a scripted reader and a virtual clock in their place.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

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
  //
  // A port may gather the bytes of a write run (a frame written one byte at
  // a time) and hand them to the system in one transfer: at send_pending()
  // at the latest, and before its next read, purge, change of settings or
  // close. A byte write() counted was then taken, not yet sent, and a
  // failure to send it is reported by the call that hands the run over;
  // how much of the run reached the line before the failure is not known.
  virtual std::int32_t read(std::span<std::uint8_t> dest) = 0;
  virtual std::int32_t write(std::span<const std::uint8_t> src) = 0;

  // Hands the gathered bytes to the system within the write time-outs: 0
  // when all went (or none waited), the number that did not go in time, or
  // -1 when the transfer failed. Bytes that did not go are dropped.
  virtual std::int32_t send_pending() { return 0; }

  // True once every setting applied so far is in force. A port that sends
  // a change of settings without waiting for the device to confirm it (a
  // network port switching parity) waits here for the answers still due,
  // and says whether each was taken.
  virtual bool confirm_settings() { return true; }

  virtual bool close() = 0;

  // The system's code (errno; GetLastError() or the Winsock code on Windows)
  // of the last call on this port that failed, or 0 when the port has none
  // to give.
  virtual int system_error() const { return 0; }
};

// Why an opening failed: the device is held, the name is a URL of a scheme
// no transport serves, or anything else (the system's reason says what).
enum class OpenError : std::uint8_t { none, in_use, unknown_scheme, failed };

// The operating system as the link sees it: ports by name, and time.
class Platform {
 public:
  virtual ~Platform() = default;

  // The name port number n (0 to 19) opens: COM<n+1> on Windows, /dev/ttyS<n>
  // elsewhere, unless the environment names another device for it.
  virtual std::string port_name(int port_number) = 0;

  // Opens the named port for exclusive use and hands it over; null with the
  // reason on failure, and the system's own error where the system keeps it.
  // `open` lists the ports this program holds, so that an opener can refuse
  // a device one of them reaches under another name.
  virtual std::unique_ptr<SerialPort> open_port(const std::string& name,
                                                std::span<const SerialPort* const> open,
                                                OpenError& error) = 0;
  // The schemes a port name may start with ("rfc2217:// and socket://"), for
  // the words of an OpenError::unknown_scheme.
  virtual std::string known_schemes() { return {}; }

  // Milliseconds of a monotonic clock, wrapping at 2^32.
  virtual std::uint32_t now_ms() = 0;
  virtual void sleep_ms(std::uint32_t ms) = 0;

  // The system's last error (errno, and GetLastError() on Windows): cleared,
  // so that a failure with no system error behind it does not seem to have
  // one; or set to a port's code, for the caller to read after the call.
  virtual void clear_system_error() { errno = 0; }
  virtual void set_system_error(int code) { errno = code; }
  // And reading it, right after a failure the system reported without a
  // port to ask (an opening).
  virtual int system_error() { return errno; }
  // The system's code for "in use", for a port this program holds already,
  // and for "timed out", for a transfer the port gave up on.
  virtual int in_use_error() { return EBUSY; }
  virtual int timed_out_error() { return ETIMEDOUT; }
  // The system's words for one of its codes, for the line trace.
  virtual std::string system_error_text(int code);
};

// The platform in use: the system's own unless a test installed another.
Platform& platform();
// Installs a platform; null returns to the system's own.
void use_platform(Platform* replacement);

// The system's own platform (POSIX serial ports and CLOCK_MONOTONIC).
Platform& system_platform();

// A port that forwards every call to another it does not own: for a test's
// fake port in a slot that owns what it holds.
std::unique_ptr<SerialPort> borrow_port(SerialPort& port);

}  // namespace tq
