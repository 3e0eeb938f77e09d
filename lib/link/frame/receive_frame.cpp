// The answer side of the frame link.
#include <algorithm>
#include <cstdio>

#include "link/frame/frame_link.h"
#include "link/frame/line_trace.h"
#include "tqreader.h"

namespace tq {
namespace {

// An answer frame as it came, unstuffed: sequence, status, length, data and
// check byte. The length byte can announce up to 255 data bytes, more than
// any destination holds; such a frame is still read whole so the line stays
// in step, and refused afterwards.
struct AnswerFrame {
  std::array<std::uint8_t, 3 + 255 + 1> bytes{};
  std::size_t size = 0;

  std::uint8_t status() const { return bytes[1]; }
  std::size_t data_length() const { return bytes[2]; }
  std::span<const std::uint8_t> data() const { return {bytes.data() + 3, data_length()}; }
};

// How one pass over an answer ended.
enum class Pass {
  received,
  stx_silent,    // nothing came where the reader's STX belongs
  stx_wrong,     // another byte, or a failed read, came instead
  byte_missing,  // a frame byte did not come within its deadline
  bad_stuffing,  // a DLE inside the frame was not doubled
  not_closed,    // the frame did not end with DLE ETX
  bad_check,     // the check byte did not match
  fatal,         // a port failure that ends the call at once
};

struct PassResult {
  Pass pass;
  // Pass::fatal: the status to return; Pass::stx_wrong: the byte that came
  // instead, or -64 for a failed read.
  std::int16_t code = TQ_OK;
};

// One unstuffed frame byte: its value, -17 when it did not come in time, -64
// when the port failed, or kStuffingError.
constexpr std::int16_t kStuffingError = -1000;

std::int16_t read_frame_byte(SerialPort& port) {
  const std::int16_t byte = read_byte_within(port, kFrameByteDeadlineMs);
  if (byte != kDle) return byte;
  const std::int16_t second = read_byte_within(port, kFrameByteDeadlineMs);
  if (second < 0) return second;
  return second == kDle ? std::int16_t{kDle} : kStuffingError;
}

PassResult after_stx_byte(std::int16_t byte) {
  if (byte == kStx) return {Pass::received};
  if (byte == TQ_ERR_TIMEOUT) return {Pass::stx_silent};
  return {Pass::stx_wrong, byte};
}

// The raw card image that comes between the reader's first STX and its
// second. A live reader sends it at once, so when not one byte of it comes
// within the silent-line wait the call ends there (-17), rather than waiting
// out the whole image's read time-out, 700 ms for every byte asked.
std::int16_t read_raw_image(SerialPort& port, std::span<std::uint8_t, kBulkSize> image) {
  const std::int16_t first = read_byte_timed(port);
  if (first < 0) return first;
  image[0] = static_cast<std::uint8_t>(first);
  return read_block(port, image.subspan(1));
}

// One pass over the reader's answer. start says how it begins, and is left
// as a restart must begin: with the reader's STX, and without the image once
// that has been read.
PassResult read_answer(Session& session, SerialPort& port, AnswerFrame& frame, AnswerStart& start) {
  const AnswerStart this_pass = start;
  if (start == AnswerStart::at_once) start = AnswerStart::after_stx;
  if (this_pass != AnswerStart::at_once) {
    if (PassResult stx = after_stx_byte(read_byte_timed(port)); stx.pass != Pass::received) {
      return stx;
    }
    if (this_pass == AnswerStart::after_raw_image) {
      if (std::int16_t result = read_raw_image(port, session.line().bulk_buffer)) {
        trace_note(session, "!!", "the raw card image did not come whole (%d)", result);
        return {Pass::fatal, result};
      }
      trace_note(session, "<-", "raw card image, %zu bytes", kBulkSize);
      start = AnswerStart::after_stx;
      if (PassResult stx = after_stx_byte(read_byte_timed(port)); stx.pass != Pass::received) {
        return stx;
      }
    }
  }
  if (std::int16_t result = send_byte_timed(port, kDle)) return {Pass::fatal, result};

  frame.size = 0;
  std::size_t wanted = 3;
  while (frame.size < wanted) {
    const std::int16_t byte = read_frame_byte(port);
    if (byte == TQ_ERR_READ) return {Pass::fatal, TQ_ERR_READ};
    if (byte == TQ_ERR_TIMEOUT) return {Pass::byte_missing};
    if (byte == kStuffingError) return {Pass::bad_stuffing};
    frame.bytes[frame.size++] = static_cast<std::uint8_t>(byte);
    if (frame.size == 3) wanted = 3 + frame.data_length() + 1;
  }

  const std::int16_t first = read_byte_timed(port);
  const std::int16_t second = read_byte_timed(port);
  if (first != kDle || second != kEtx) return {Pass::not_closed};

  std::uint8_t check = 0;
  for (std::size_t i = 0; i < frame.size; ++i) check ^= frame.bytes[i];
  return {check == 0 ? Pass::received : Pass::bad_check};
}

// One line for a failed pass, saying what went wrong and what follows.
void trace_failed_pass(Session& session, int attempt, const PassResult& result, bool last_try) {
  char pause[32];
  std::snprintf(pause, sizeof pause, "; pause %d ms", kWrongBytePauseMs);
  char pause_nak[40];
  std::snprintf(pause_nak, sizeof pause_nak, "; pause %d ms, NAK", kWrongBytePauseMs);
  char byte_missing[64];
  std::snprintf(byte_missing, sizeof byte_missing, "a frame byte did not come within %u ms",
                static_cast<unsigned>(kFrameByteDeadlineMs));
  const char* what = "";
  const char* then = "";
  switch (result.pass) {
    case Pass::received:
      return;
    case Pass::fatal:
      trace_port_failure(session, "the port failed", result.code);
      return;
    case Pass::stx_silent:
      what = "no STX from the reader (time-out)";
      break;
    case Pass::stx_wrong:
      if (result.code >= 0) {
        trace_note(session, "!!", "try %d of %d: %02X instead of STX%s", attempt, kTries,
                   result.code, pause);
        return;
      }
      what = "the read failed where STX belongs";
      then = pause;
      break;
    case Pass::byte_missing:
      what = byte_missing;
      then = last_try ? "" : "; NAK";
      break;
    case Pass::bad_stuffing:
      what = "a DLE inside the frame was not doubled";
      then = pause_nak;
      break;
    case Pass::not_closed:
      what = "the frame did not end with DLE ETX";
      then = last_try ? "" : "; NAK";
      break;
    case Pass::bad_check:
      what = "the check byte did not match";
      then = "; NAK";
      break;
  }
  trace_note(session, "!!", "try %d of %d: %s%s", attempt, kTries, what, then);
}

}  // namespace

std::int16_t receive_frame(Session& session, std::span<std::uint8_t> dest, std::size_t* received,
                           AnswerStart start) {
  SerialPort& port = session.port();
  AnswerFrame frame;

  for (int attempt = 1;; ++attempt) {
    const bool last_try = attempt == kTries;
    const PassResult result = read_answer(session, port, frame, start);
    trace_failed_pass(session, attempt, result, last_try);

    switch (result.pass) {
      case Pass::received:
        break;
      case Pass::fatal:
        return result.code;
      case Pass::stx_silent:
        if (last_try) return TQ_ERR_LINK;
        continue;
      case Pass::stx_wrong:
        wait_ms(kWrongBytePauseMs);
        if (last_try) return TQ_ERR_LINK;
        continue;
      case Pass::byte_missing:
        if (last_try) return TQ_ERR_TIMEOUT;
        // The reader sends again whether or not the NAK got through: a lost
        // NAK costs the next pass its wait, nothing more.
        (void)send_byte_timed(port, kNak);
        continue;
      case Pass::bad_stuffing:
        // The rest of the broken frame arrives during the pause; thrown away
        // before the NAK, it is not read as wrong bytes where the reader's
        // STX belongs.
        wait_ms(kWrongBytePauseMs);
        port.purge();
        (void)send_byte_timed(port, kNak);  // as above: the next pass tells
        if (last_try) return TQ_ERR_LINK;
        continue;
      case Pass::not_closed:
        if (last_try) return TQ_ERR_LINK;
        (void)send_byte_timed(port, kNak);  // as above: the next pass tells
        continue;
      case Pass::bad_check: {
        const std::int16_t nak = send_byte_timed(port, kNak);
        if (last_try) return nak != TQ_OK ? nak : std::int16_t{TQ_ERR_LINK};
        continue;
      }
    }
    break;
  }

  if (std::int16_t result = send_byte_timed(port, kDle)) return result;
  trace_answer(session, frame.bytes[0], frame.status(), frame.data());
  if (frame.status() != 0) return frame.status();
  const std::span<const std::uint8_t> data = frame.data();
  if (data.size() > dest.size()) {
    trace_note(session, "!!", "%zu data bytes do not fit the %zu expected (-16)", data.size(),
               dest.size());
    return TQ_ERR_LINK;
  }
  std::copy(data.begin(), data.end(), dest.begin());
  if (received != nullptr) *received = data.size();
  return TQ_OK;
}

}  // namespace tq
