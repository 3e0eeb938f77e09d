// The reader's frame link: every request is one frame sent inside an STX/DLE
// handshake, with DLE stuffing, an XOR check byte and up to three tries, and
// every answer one frame sent back the same way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "link/serial_port.h"
#include "link/session.h"

namespace tq {

inline constexpr std::uint8_t kStx = 0x02;
inline constexpr std::uint8_t kEtx = 0x03;
inline constexpr std::uint8_t kDle = 0x10;
inline constexpr std::uint8_t kNak = 0x15;

// A frame, sequence byte through check byte, fits 256 bytes, so a request's
// payload and an answer's data hold at most 252 bytes.
inline constexpr std::size_t kFrameSize = 256;
inline constexpr std::size_t kMaxFrameData = kFrameSize - 4;

using FrameData = std::array<std::uint8_t, kMaxFrameData>;

inline constexpr std::uint32_t kByteWriteDeadlineMs = 550;
inline constexpr std::uint32_t kByteReadDeadlineMs = 720;
inline constexpr std::uint32_t kFrameByteDeadlineMs = 550;
inline constexpr std::int32_t kWrongBytePauseMs = 720;
inline constexpr int kTries = 3;

// Waits at least ms milliseconds by the platform's clock, asleep until the
// deadline. A count of 0 or less returns at once.
void wait_ms(std::int32_t ms);

// One byte out within 550 ms: TQ_OK, TQ_ERR_TIMEOUT when nothing was taken,
// TQ_ERR_WRITE on failure.
std::int16_t write_byte_timed(SerialPort& port, std::uint8_t byte);
// Hands the bytes of a write run to the system, for a port that gathers them
// (see SerialPort::write): TQ_OK, TQ_ERR_TIMEOUT when some did not go within
// the port's write time-outs, TQ_ERR_WRITE when the transfer failed. Every run
// ends with it.
std::int16_t finish_write_run(SerialPort& port);
// A byte on its own: write_byte_timed, then finish_write_run.
std::int16_t send_byte_timed(SerialPort& port, std::uint8_t byte);
// One byte in within 720 ms: the byte 0 to 255, TQ_ERR_TIMEOUT or TQ_ERR_READ.
std::int16_t read_byte_timed(SerialPort& port);
// As read_byte_timed with another deadline.
std::int16_t read_byte_within(SerialPort& port, std::uint32_t deadline_ms);

// One write (or read) for the whole block, under the port's own time-outs:
// TQ_OK, TQ_ERR_TIMEOUT when fewer bytes moved, TQ_ERR_WRITE (TQ_ERR_READ)
// when the transfer failed. The written block is a run of its own.
std::int16_t write_block(SerialPort& port, std::span<const std::uint8_t> bytes);
std::int16_t read_block(SerialPort& port, std::span<std::uint8_t> dest);

// RS-485: the station address under mark parity, its echo, then space parity
// for the frame that follows. TQ_OK, TQ_ERR_SET_SETTINGS, TQ_ERR_TIMEOUT,
// TQ_ERR_WRITE or TQ_ERR_ADDRESS_ECHO.
std::int16_t send_address_byte(SerialPort& port, std::uint8_t address);

// Sends one request frame to the session's device and waits until the reader
// has taken it. A payload above 252 bytes is refused with TQ_ERR_PARAM before
// anything is sent.
std::int16_t send_frame(Session& session, std::uint8_t command,
                        std::span<const std::uint8_t> payload);

// How the reader begins its answer.
enum class AnswerStart : std::uint8_t {
  after_stx,        // with its STX, answered by DLE: every ordinary request
  at_once,          // without an STX, so DLE goes out at once: the update
                    // request, and a write-all the reader stopped taking
  after_raw_image,  // STX, the raw card image, STX: the read-all request
};

// Receives the answer frame to the last request. On status 0 its data are
// copied to dest and their count stored in received; an answer whose data do
// not fit dest is accepted on the line but refused with TQ_ERR_LINK and not
// copied. A non-zero status byte comes back as it is, 1 to 255 (the
// TQ_READER_ names of tqreader_ext.h), with nothing copied. A restart
// always waits for the reader's STX, and the raw image is read only once.
std::int16_t receive_frame(Session& session, std::span<std::uint8_t> dest,
                           std::size_t* received = nullptr,
                           AnswerStart start = AnswerStart::after_stx);

}  // namespace tq
