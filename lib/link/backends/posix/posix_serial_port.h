// A serial port of a POSIX system: a tty opened for exclusive use, with the
// Windows time-out model built on poll(). A write run is gathered and goes
// to the system in one write() (gathering_port.h); a read takes everything
// that has arrived in one read(), and waits in poll() first when nothing can
// be there yet.
#pragma once

#include <array>
#include <cerrno>
#include <cstdint>

#include "link/backends/gathering_port.h"

namespace tq::posix {

class PosixSerialPort final : public GatheringPort {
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
  bool close() override;
  int system_error() const override { return error_; }

 private:
  // Keeps errno as the reason of the call that failed; a failure the system
  // gave no code for (a setting that did not stick) is EIO.
  void keep_error();
  // write() until every byte went or the write time-outs ran out, waiting
  // in poll() while the line takes no more.
  std::int32_t write_direct(std::span<const std::uint8_t> bytes) override;
  void keep_timed_out() override { error_ = ETIMEDOUT; }
  // Moves what the input buffer holds into dest: the count.
  std::size_t take_buffered(std::span<std::uint8_t> dest);

  // One read takes up to this much of what has arrived.
  static constexpr std::size_t kInputChunk = 512;

  int fd_ = -1;
  // A UART's output queue is drained before a purge; a pseudo-terminal has
  // none.
  bool has_transmitter_ = true;
  std::array<std::uint8_t, kInputChunk> input_{};
  std::size_t input_at_ = 0;
  std::size_t input_end_ = 0;
  // The last read() filled the buffer, so more may be waiting: read again
  // before any poll().
  bool more_waiting_ = false;
  int error_ = 0;
  PortTimeouts timeouts_{700, 700, 700, 700, 700};
};

}  // namespace tq::posix
