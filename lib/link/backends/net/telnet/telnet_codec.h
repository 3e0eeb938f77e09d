// Telnet (RFC 854) as the carrier of a serial line: the command bytes, data
// with every 0xFF doubled on the way out, and a decoder that splits what
// arrives into data bytes, option negotiations and subnegotiations. The
// decoder keeps its state between calls, so a command may be cut across any
// number of reads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tq::net::telnet {

inline constexpr std::uint8_t kIac = 0xFF;  // "interpret as command"; doubled in data
inline constexpr std::uint8_t kDont = 0xFE;
inline constexpr std::uint8_t kDo = 0xFD;
inline constexpr std::uint8_t kWont = 0xFC;
inline constexpr std::uint8_t kWill = 0xFB;
inline constexpr std::uint8_t kSb = 0xFA;  // subnegotiation begins
inline constexpr std::uint8_t kSe = 0xF0;  // subnegotiation ends

// Options this client knows by name.
inline constexpr std::uint8_t kOptionBinary = 0;           // RFC 856: 8-bit data, CR untouched
inline constexpr std::uint8_t kOptionEcho = 1;             // RFC 857
inline constexpr std::uint8_t kOptionSuppressGoAhead = 3;  // RFC 858
inline constexpr std::uint8_t kOptionComPort = 44;         // RFC 2217

// Room for the longest subnegotiation this client reads; longer ones (a
// server's signature text, say) are skipped whole.
inline constexpr std::size_t kMaxSubnegotiation = 32;

// Copies data to out with every 0xFF doubled and returns the bytes written;
// out must hold 2 * data.size() bytes.
std::size_t escape(std::span<const std::uint8_t> data, std::span<std::uint8_t> out);

class DecoderListener {
 public:
  virtual void on_data(std::uint8_t byte) = 0;
  // WILL, WONT, DO or DONT with its option.
  virtual void on_negotiation(std::uint8_t verb, std::uint8_t option) = 0;
  // The bytes between IAC SB and IAC SE, option first, doubled 0xFF undone.
  virtual void on_subnegotiation(std::span<const std::uint8_t> body) = 0;

 protected:
  ~DecoderListener() = default;
};

class Decoder {
 public:
  void feed(std::span<const std::uint8_t> bytes, DecoderListener& listener);
  void reset();

 private:
  enum class State : std::uint8_t { data, command, option, body, body_command };

  void on_body_byte(std::uint8_t byte);

  State state_ = State::data;
  std::uint8_t verb_ = 0;
  std::array<std::uint8_t, kMaxSubnegotiation> body_{};
  std::size_t body_size_ = 0;
  bool body_overflow_ = false;
};

}  // namespace tq::net::telnet
