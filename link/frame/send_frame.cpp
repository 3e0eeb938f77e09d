// The request side of the frame link, and the RS-485 address step before it.
#include "frame_link.h"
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

// Every byte goes out in a write of its own so the one-byte deadline applies
// to each; a DLE inside the frame is doubled, and DLE ETX closes it.
std::int16_t write_stuffed(SerialPort& port, const RequestFrame& frame) {
  for (std::size_t i = 0; i < frame.size; ++i) {
    const std::uint8_t byte = frame.bytes[i];
    if (std::int16_t result = write_byte_timed(port, byte)) return result;
    if (byte == kDle) {
      if (std::int16_t result = write_byte_timed(port, kDle)) return result;
    }
  }
  if (std::int16_t result = write_byte_timed(port, kDle)) return result;
  return write_byte_timed(port, kEtx);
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
  if (std::int16_t result = write_byte_timed(port, address)) return result;
  // A time-out or a failed read is as much a missing echo as a wrong byte.
  if (read_byte_timed(port) != address) return TQ_ERR_ADDRESS_ECHO;
  return switch_parity(port, Parity::space);
}

std::int16_t send_frame(Session& session, std::uint8_t command,
                        std::span<const std::uint8_t> payload) {
  if (payload.size() > kMaxFrameData) return TQ_ERR_PARAM;
  LinkState& state = session.state();
  SerialPort& port = session.port();
  port.purge();
  if (state.link_mode == kLinkRs485) {
    if (std::int16_t result = send_address_byte(port, state.station_address)) return result;
  }
  // Built once: every try repeats the same bytes, sequence byte included.
  const RequestFrame frame = build_request(state.frame_sequence++, command, payload);

  for (int attempt = 1;; ++attempt) {
    const bool last_try = attempt == kTries;
    if (attempt > 1) port.purge();
    if (std::int16_t result = write_byte_timed(port, kStx)) return result;

    std::int16_t reply = read_byte_timed(port);
    if (reply != kDle) {
      // A reader that answers STX with something else is out of step: give it
      // time to settle, even before giving up. Silence needs no pause.
      if (reply != TQ_ERR_TIMEOUT) wait_ms(kWrongBytePauseMs);
      if (last_try) return TQ_ERR_LINK;
      continue;
    }

    if (std::int16_t result = write_stuffed(port, frame)) return result;
    reply = read_byte_timed(port);
    if (reply == kDle) return TQ_OK;
    if (last_try) return TQ_ERR_LINK;
    // A refused frame (NAK or anything else) is sent again after a pause.
    if (reply != TQ_ERR_TIMEOUT) wait_ms(kWrongBytePauseMs);
  }
}

}  // namespace tq
