// The request side of the frame link, and the RS-485 address step before it.
#include <cstdio>

#include "link/frame/frame_link.h"
#include "link/frame/line_trace.h"
#include "tqreader.h"

namespace tq {
namespace {

// A request frame as the check byte sees it: sequence, command, length,
// payload, check byte.
struct RequestFrame {
  std::array<std::uint8_t, kFrameSize> bytes{};
  std::size_t size = 0;
};

RequestFrame build_request(std::uint8_t sequence, std::uint8_t command,
                           std::span<const std::uint8_t> payload) {
  RequestFrame frame;
  frame.bytes[0] = sequence;
  frame.bytes[1] = command;
  frame.bytes[2] = static_cast<std::uint8_t>(payload.size());
  std::size_t at = 3;
  for (std::uint8_t byte : payload) frame.bytes[at++] = byte;
  std::uint8_t check = 0;
  for (std::size_t i = 0; i < at; ++i) check ^= frame.bytes[i];
  frame.bytes[at++] = check;
  frame.size = at;
  return frame;
}

// Every byte is written on its own so the one-byte deadline applies to
// each; a DLE inside the frame is doubled, and DLE ETX closes it. The port
// may gather the run and send it whole.
std::int16_t write_stuffed(SerialPort& port, const RequestFrame& frame) {
  for (std::size_t i = 0; i < frame.size; ++i) {
    const std::uint8_t byte = frame.bytes[i];
    if (std::int16_t result = write_byte_timed(port, byte)) return result;
    if (byte == kDle) {
      if (std::int16_t result = write_byte_timed(port, kDle)) return result;
    }
  }
  if (std::int16_t result = write_byte_timed(port, kDle)) return result;
  if (std::int16_t result = write_byte_timed(port, kEtx)) return result;
  return finish_write_run(port);
}

// What came in place of the DLE that accepts, as the trace words it.
void trace_failed_try(Session& session, int attempt, std::int16_t reply, const char* where,
                      bool pause) {
  char then[32] = "";
  if (pause) std::snprintf(then, sizeof then, "; pause %d ms", kWrongBytePauseMs);
  if (reply == TQ_ERR_TIMEOUT) {
    trace_note(session, "!!", "try %d of %d: no DLE %s (time-out)%s", attempt, kTries, where, then);
  } else if (reply < 0) {
    trace_note(session, "!!", "try %d of %d: the read failed %s%s", attempt, kTries, where, then);
  } else {
    trace_note(session, "!!", "try %d of %d: %02X instead of DLE %s%s", attempt, kTries, reply,
               where, then);
  }
}

std::int16_t given_up(Session& session) {
  trace_note(session, "!!", "the reader did not take the request in %d tries (-16)", kTries);
  return TQ_ERR_LINK;
}

void trace_address_step(Session& session, std::uint8_t address, std::int16_t result) {
  switch (result) {
    case TQ_OK:
      trace_note(session, "->", "address %02X under mark parity, echoed", address);
      break;
    case TQ_ERR_ADDRESS_ECHO:
      trace_note(session, "!!", "address %02X was not echoed (-82)", address);
      break;
    case TQ_ERR_SET_SETTINGS:
      trace_port_failure(session, "the port did not take mark or space parity", result);
      break;
    default:
      trace_note(session, "!!", "writing address %02X failed (%d)", address, result);
      break;
  }
}

std::int16_t switch_parity(SerialPort& port, Parity parity) {
  LineSettings settings;
  if (!port.read_settings(settings)) return TQ_ERR_SET_SETTINGS;
  settings.parity = parity;
  return port.apply_settings(settings) ? TQ_OK : TQ_ERR_SET_SETTINGS;
}

}  // namespace

std::int16_t send_address_byte(SerialPort& port, std::uint8_t address) {
  if (std::int16_t result = switch_parity(port, Parity::mark)) return result;
  if (std::int16_t result = send_byte_timed(port, address)) return result;
  // A time-out or a failed read is as much a missing echo as a wrong byte,
  // unless the switch to mark parity was refused: then no station could
  // have known the byte for an address.
  if (read_byte_timed(port) != address) {
    return port.confirm_settings() ? TQ_ERR_ADDRESS_ECHO : TQ_ERR_SET_SETTINGS;
  }
  return switch_parity(port, Parity::space);
}

std::int16_t send_frame(Session& session, std::uint8_t command,
                        std::span<const std::uint8_t> payload) {
  if (payload.size() > kMaxFrameData) return TQ_ERR_PARAM;
  SerialPort& port = session.port();
  port.purge();
  const LinkRoute route = session.route();
  const bool rs485 = route.link_mode == kLinkRs485;
  if (rs485) {
    const std::int16_t result = send_address_byte(port, route.station_address);
    trace_address_step(session, route.station_address, result);
    if (result != TQ_OK) return result;
  }
  // Built once: every try repeats the same bytes, sequence byte included.
  std::uint8_t& sequence = session.line().memory.frame_sequence;
  const RequestFrame frame = build_request(sequence++, command, payload);
  device_table().note_next_sequence(sequence);

  for (int attempt = 1;; ++attempt) {
    const bool last_try = attempt == kTries;
    if (attempt > 1) port.purge();
    if (std::int16_t result = send_byte_timed(port, kStx)) {
      trace_port_failure(session, "writing STX failed", result);
      return result;
    }

    std::int16_t reply = read_byte_timed(port);
    // A port may send the switch to space parity without waiting for it to
    // be confirmed; by the reader's reply to STX the answer has come, and a
    // refused switch fails the call as it did when it was awaited.
    if (rs485 && attempt == 1 && !port.confirm_settings()) {
      trace_port_failure(session, "the port did not take space parity", TQ_ERR_SET_SETTINGS);
      return TQ_ERR_SET_SETTINGS;
    }
    if (reply != kDle) {
      // A reader that answers STX with something else is out of step: give it
      // time to settle, even before giving up. Silence needs no pause.
      const bool pause = reply != TQ_ERR_TIMEOUT;
      trace_failed_try(session, attempt, reply, "after STX", pause);
      if (pause) wait_ms(kWrongBytePauseMs);
      if (last_try) return given_up(session);
      continue;
    }

    trace_request(session, frame.bytes[0], command, payload, attempt);
    if (std::int16_t result = write_stuffed(port, frame)) {
      trace_port_failure(session, "writing the frame failed", result);
      return result;
    }
    reply = read_byte_timed(port);
    if (reply == kDle) return TQ_OK;
    // A refused frame (NAK or anything else) is sent again after a pause.
    const bool pause = !last_try && reply != TQ_ERR_TIMEOUT;
    trace_failed_try(session, attempt, reply, "after the frame", pause);
    if (last_try) return given_up(session);
    if (pause) wait_ms(kWrongBytePauseMs);
  }
}

}  // namespace tq
