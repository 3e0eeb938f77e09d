// The timed one-byte primitives and the raw block transfers beneath the frames.
#include "link/frame/frame_link.h"
#include "tqreader.h"

namespace tq {

// A count of 0 means nothing was taken yet, so the byte is offered again. The deadline is tested
// after each attempt, so at least one is made. The unsigned subtraction survives a wrap of the
// clock: from 0xFFFFFFF0 to 0x10 is 32 ms.
std::int16_t write_byte_timed(SerialPort& port, std::uint8_t byte) {
  const std::uint32_t start = platform().now_ms();
  for (;;) {
    const std::int32_t moved = port.write({&byte, 1});
    if (moved < 0) return TQ_ERR_WRITE;
    if (moved > 0) return TQ_OK;
    if (platform().now_ms() - start > kByteWriteDeadlineMs) return TQ_ERR_TIMEOUT;
  }
}

std::int16_t finish_write_run(SerialPort& port) {
  const std::int32_t left = port.send_pending();
  if (left < 0) return TQ_ERR_WRITE;
  return left > 0 ? TQ_ERR_TIMEOUT : TQ_OK;
}

std::int16_t send_byte_timed(SerialPort& port, std::uint8_t byte) {
  if (std::int16_t result = write_byte_timed(port, byte)) return result;
  return finish_write_run(port);
}

// The byte itself is the result, so 0 here is a received zero byte and not a sign of success.
std::int16_t read_byte_within(SerialPort& port, std::uint32_t deadline_ms) {
  const std::uint32_t start = platform().now_ms();
  for (;;) {
    std::uint8_t byte = 0;
    const std::int32_t moved = port.read({&byte, 1});
    if (moved < 0) return TQ_ERR_READ;
    if (moved > 0) return byte;
    if (platform().now_ms() - start > deadline_ms) return TQ_ERR_TIMEOUT;
  }
}

std::int16_t read_byte_timed(SerialPort& port) {
  return read_byte_within(port, kByteReadDeadlineMs);
}

std::int16_t write_block(SerialPort& port, std::span<const std::uint8_t> bytes) {
  const std::int32_t moved = port.write(bytes);
  // The sign is tested before the cast below, which would turn -1 into a huge size that passes as
  // a complete transfer.
  if (moved < 0) return TQ_ERR_WRITE;
  if (static_cast<std::size_t>(moved) < bytes.size()) return TQ_ERR_TIMEOUT;
  return finish_write_run(port);
}

std::int16_t read_block(SerialPort& port, std::span<std::uint8_t> dest) {
  const std::int32_t moved = port.read(dest);
  if (moved < 0) return TQ_ERR_READ;
  // An empty dest counts as complete when the port returns 0.
  return static_cast<std::size_t>(moved) < dest.size() ? TQ_ERR_TIMEOUT : TQ_OK;
}

}  // namespace tq
