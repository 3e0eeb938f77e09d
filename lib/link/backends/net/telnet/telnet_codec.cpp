/*
 * Doubles 0xFF in outgoing data and takes an incoming Telnet stream apart one byte at a time. Each
 * byte moves the decoder's state, and the listener is called synchronously from feed as soon as an
 * item is complete. State outlives the call, so a new connection needs reset first.
 */
#include "link/backends/net/telnet/telnet_codec.h"

namespace tq::net::telnet {

std::size_t escape(std::span<const std::uint8_t> data, std::span<std::uint8_t> out) {
  std::size_t at = 0;
  for (std::uint8_t byte : data) {
    out[at++] = byte;
    if (byte == kIac) out[at++] = kIac;
  }
  return at;
}

void Decoder::reset() {
  state_ = State::data;
  body_size_ = 0;
  body_overflow_ = false;
}

// The 33rd byte only sets the flag: a cut body is never delivered, yet its bytes are still
// consumed up to IAC SE.
void Decoder::on_body_byte(std::uint8_t byte) {
  if (body_size_ == body_.size()) {
    body_overflow_ = true;
    return;
  }
  body_[body_size_++] = byte;
}

void Decoder::feed(std::span<const std::uint8_t> bytes, DecoderListener& listener) {
  for (std::uint8_t byte : bytes) {
    switch (state_) {
      case State::data:
        if (byte == kIac) {
          state_ = State::command;
        } else {
          listener.on_data(byte);
        }
        break;
      case State::command:
        if (byte == kIac) {
          listener.on_data(kIac);
          // With 0xFF handled above, this leaves 0xFB to 0xFE.
          state_ = State::data;
        } else if (byte >= kWill) {  // WILL, WONT, DO, DONT
          verb_ = byte;
          state_ = State::option;
        } else if (byte == kSb) {
          body_size_ = 0;
          body_overflow_ = false;
          state_ = State::body;
        } else {
          // NOP, go-ahead, a stray SE and the like carry nothing for a serial line.
          state_ = State::data;
        }
        break;
      case State::option:
        listener.on_negotiation(verb_, byte);
        state_ = State::data;
        break;
      case State::body:
        if (byte == kIac) {
          state_ = State::body_command;
        } else {
          on_body_byte(byte);
        }
        break;
      case State::body_command:
        if (byte == kIac) {
          on_body_byte(kIac);
          state_ = State::body;
        } else if (byte == kSe) {
          // The span points into body_, which the next subnegotiation overwrites, so a listener
          // must copy what it keeps.
          if (!body_overflow_) listener.on_subnegotiation({body_.data(), body_size_});
          state_ = State::data;
        } else {
          // RFC 854 leaves IAC followed by anything else inside a
          // subnegotiation undefined; the body is kept and read on.
          state_ = State::body;
        }
        break;
    }
  }
}

}  // namespace tq::net::telnet
