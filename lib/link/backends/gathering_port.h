// The write gathering of the system's ports: the bytes of a write run (a
// frame written one byte at a time) are taken into the run and handed to
// the system in one transfer, so that a frame costs one system call, and
// on a network port one segment, instead of one per byte. Each port gives
// its direct write and hands the run over before it reads, purges, changes
// settings or closes (sent_all() or send_pending()), as serial_port.h asks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "link/serial_port.h"

namespace tq {

class GatheringPort : public SerialPort {
 public:
  // Room for the longest write run: a frame of 256 bytes, each a doubled
  // DLE, with STX and DLE ETX.
  static constexpr std::size_t kRunSize = 1024;

  // Takes the bytes into the run. Bytes that do not fit send the run first;
  // a block longer than a run then goes to the system as it is.
  std::int32_t write(std::span<const std::uint8_t> src) override;
  // Hands the run over in one direct write, and with it whatever output the
  // port holds of its own (holds_output()); nothing at all when neither
  // waits, so an empty run costs no system call.
  std::int32_t send_pending() override;

 protected:
  // The port's transfer to the system within the write time-outs: 0 when
  // every byte went, the number still waiting when the time-outs ran out
  // (dropped, or kept to lead the next transfer, as the port does), or -1
  // when the transfer failed, with the reason kept by the port.
  virtual std::int32_t write_direct(std::span<const std::uint8_t> bytes) = 0;
  // The system's "timed out", kept as the reason of a call that could not
  // hand its run over in time.
  virtual void keep_timed_out() = 0;
  // Output of the port's own that waits beside the run (a network port's
  // commands, or wire bytes its socket did not take).
  virtual bool holds_output() const { return false; }

  // send_pending() for a call that cannot report part of a run: true when
  // everything went, else false with the reason kept.
  bool sent_all();
  // The run gathered so far, taken out of the port, for a port that carries
  // it on with output of its own: valid until the next write.
  std::span<const std::uint8_t> take_run();

 private:
  std::array<std::uint8_t, kRunSize> run_{};
  std::size_t run_size_ = 0;
};

}  // namespace tq
