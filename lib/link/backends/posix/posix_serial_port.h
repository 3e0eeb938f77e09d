// A serial port of a POSIX system: a tty opened for exclusive use, with the
// Windows time-out model built on poll(). A write run is gathered and goes
// to the system in one write(); a read takes everything that has arrived in
// one read(), and waits in poll() first when nothing can be there yet.
#pragma once

#include <array>
#include <cstdint>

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
  std::int32_t send_pending() override;
  bool close() override;
  int system_error() const override { return error_; }

 private:
  // Keeps errno as the reason of the call that failed; a failure the system
  // gave no code for (a setting that did not stick) is EIO.
  void keep_error();
  // One transfer of src under the write time-outs: the bytes that went, or
  // -1 when the system refused them.
  std::int32_t write_now(std::span<const std::uint8_t> src);
  // send_pending() for a call that cannot report part of a run: true when
  // everything went, else false with the reason kept (ETIMEDOUT when the
  // line did not take it in time).
  bool sent_all();
  // Moves what the input buffer holds into dest: the count.
  std::size_t take_buffered(std::span<std::uint8_t> dest);

  // Room for the longest write run: a frame of 256 bytes, each a doubled DLE,
  // with STX and DLE ETX.
  static constexpr std::size_t kGatherSize = 1024;
  // One read takes up to this much of what has arrived.
  static constexpr std::size_t kInputChunk = 512;

  int fd_ = -1;
  // A UART's output queue is drained before a purge; a pseudo-terminal has
  // none.
  bool has_transmitter_ = true;
  std::array<std::uint8_t, kGatherSize> gathered_{};
  std::size_t gathered_size_ = 0;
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
