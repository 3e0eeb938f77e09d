// A serial port of a POSIX system: a tty opened for exclusive use, with the
// Windows time-out model built on poll().
#pragma once

#include "serial_port.h"

namespace tq::posix {

class PosixSerialPort final : public SerialPort {
 public:
  PosixSerialPort() = default;
  PosixSerialPort(const PosixSerialPort&) = delete;
  PosixSerialPort& operator=(const PosixSerialPort&) = delete;
  // A port dropped without close() (the library unloading, a test) still
  // gives its device back.
  ~PosixSerialPort() override;

  bool is_open() const { return fd_ >= 0; }
  // Opens the device by path; refuses with OpenError::in_use when another
  // opening (in this process or another) holds it.
  bool open(const char* path, OpenError& error);

  void set_buffer_sizes(std::size_t input, std::size_t output) override;
  void set_timeouts(const PortTimeouts& timeouts) override;
  bool read_settings(LineSettings& settings) override;
  bool apply_settings(const LineSettings& settings) override;
  void purge() override;
  std::int32_t read(std::span<std::uint8_t> dest) override;
  std::int32_t write(std::span<const std::uint8_t> src) override;
  bool close() override;
  int system_error() const override { return error_; }

 private:
  // Keeps errno as the reason of the call that failed; a failure the system
  // gave no code for (a setting that did not stick) is EIO.
  void keep_error();

  int fd_ = -1;
  int error_ = 0;
  PortTimeouts timeouts_{700, 700, 700, 700, 700};
};

}  // namespace tq::posix
