/*
 * Frames serial line settings as Telnet subnegotiations and reads the replies to them. Both
 * builders turn their value into bytes and share one framing helper, which doubles each 0xFF in
 * the value. parse_answer goes the other way and expects a body whose framing and doubling are
 * already undone. No state is kept here, so pairing an answer with its command is left to the
 * caller.
 */
#include "link/backends/net/telnet/com_port_option.h"

#include <array>

#include "link/backends/net/telnet/telnet_codec.h"

namespace tq::net::rfc2217 {
namespace {

// Writes to out unchecked, so the caller provides the room: at worst 4 opening bytes, 8 for four
// doubled 0xFF and 2 to close, 14 in all.
std::size_t build_with_value(std::uint8_t command, std::span<const std::uint8_t> value,
                             std::span<std::uint8_t> out) {
  std::size_t at = 0;
  out[at++] = telnet::kIac;
  out[at++] = telnet::kSb;
  out[at++] = telnet::kOptionComPort;
  out[at++] = command;
  at += telnet::escape(value, out.subspan(at));
  out[at++] = telnet::kIac;
  out[at++] = telnet::kSe;
  return at;
}

}  // namespace

std::uint8_t parity_code(Parity parity) {
  switch (parity) {
    case Parity::mark:
      return kParityMark;
    case Parity::space:
      return kParitySpace;
    case Parity::none:
      break;
  }
  return kParityNone;
}

std::optional<Parity> parity_of(std::uint32_t code) {
  switch (code) {
    case kParityNone:
      return Parity::none;
    case kParityMark:
      return Parity::mark;
    case kParitySpace:
      return Parity::space;
    default:
      return std::nullopt;
  }
}

std::size_t build(std::uint8_t command, std::uint8_t value, std::span<std::uint8_t> out) {
  const std::array<std::uint8_t, 1> bytes{value};
  return build_with_value(command, bytes, out);
}

std::size_t build_baudrate(std::uint32_t baud, std::span<std::uint8_t> out) {
  const std::array<std::uint8_t, 4> bytes{
      static_cast<std::uint8_t>(baud >> 24), static_cast<std::uint8_t>(baud >> 16),
      static_cast<std::uint8_t>(baud >> 8), static_cast<std::uint8_t>(baud)};
  return build_with_value(kSetBaudrate, bytes, out);
}

std::optional<Answer> parse_answer(std::span<const std::uint8_t> body) {
  if (body.size() < 3 || body[0] != telnet::kOptionComPort) return std::nullopt;
  const std::uint8_t code = body[1];
  // Accepts 101 to 112; the strict lower bound keeps 100 from becoming command 0.
  if (code <= kServerOffset || code > kServerOffset + kLastCommand) return std::nullopt;
  const std::uint8_t command = static_cast<std::uint8_t>(code - kServerOffset);
  const std::span<const std::uint8_t> value = body.subspan(2);
  if (command == kSetBaudrate) {
    if (value.size() != 4) return std::nullopt;
    // Widened before shifting, as a first byte of 0x80 or more would overflow int. Bytes 0, 0,
    // 0x25, 0x80 give 9600.
    return Answer{command, static_cast<std::uint32_t>(value[0]) << 24 |
                               static_cast<std::uint32_t>(value[1]) << 16 |
                               static_cast<std::uint32_t>(value[2]) << 8 | value[3]};
  }
  // Every other answer this client reads carries one byte; the notifications
  // (106 line state, 107 modem state) pass here too and are not awaited.
  if (value.size() != 1) return std::nullopt;
  return Answer{command, value[0]};
}

}  // namespace tq::net::rfc2217
