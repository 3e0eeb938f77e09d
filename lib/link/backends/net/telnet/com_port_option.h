// The COM-PORT-OPTION of RFC 2217: the line control a client sends inside
// Telnet subnegotiations, and the server's answers, whose command codes are
// the client's plus 100.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "link/serial_port.h"

namespace tq::net::rfc2217 {

// Client-to-server command codes.
inline constexpr std::uint8_t kSetBaudrate = 1;
inline constexpr std::uint8_t kSetDatasize = 2;
inline constexpr std::uint8_t kSetParity = 3;
inline constexpr std::uint8_t kSetStopsize = 4;
inline constexpr std::uint8_t kSetControl = 5;
inline constexpr std::uint8_t kPurgeData = 12;
// The server answers command c with c + 100.
inline constexpr std::uint8_t kServerOffset = 100;
inline constexpr std::uint8_t kLastCommand = kPurgeData;

// Values. 0 asks the server for the setting in force instead of changing it.
inline constexpr std::uint8_t kRequestCurrent = 0;
inline constexpr std::uint8_t kParityNone = 1;
inline constexpr std::uint8_t kParityMark = 4;
inline constexpr std::uint8_t kParitySpace = 5;
inline constexpr std::uint8_t kDatasize8 = 8;
inline constexpr std::uint8_t kStopsize1 = 1;
inline constexpr std::uint8_t kControlNoFlowControl = 1;
inline constexpr std::uint8_t kControlDtrOff = 9;
inline constexpr std::uint8_t kPurgeBoth = 3;  // the server's receive and transmit buffers

// IAC SB 44, command, a 4-byte value, IAC SE, every 0xFF doubled.
inline constexpr std::size_t kMaxCommandBytes = 16;

std::uint8_t parity_code(Parity parity);
// None, mark and space by their codes; odd, even and unknown codes give nothing.
std::optional<Parity> parity_of(std::uint32_t code);

// The bytes of one command with a one-byte value, or with the 4-byte baud
// rate (network byte order). Returns the count written to out.
std::size_t build(std::uint8_t command, std::uint8_t value, std::span<std::uint8_t> out);
std::size_t build_baudrate(std::uint32_t baud, std::span<std::uint8_t> out);

// A server's answer: the client command it answers and its value.
struct Answer {
  std::uint8_t command;
  std::uint32_t value;
};

// Reads a subnegotiation body (option byte first). Nothing for another
// option, for the server's notifications (line and modem state, flow
// control) and for anything malformed.
std::optional<Answer> parse_answer(std::span<const std::uint8_t> body);

}  // namespace tq::net::rfc2217
