// A network port on a scripted stream, and the bytes of RFC 2217 written
// out from the RFC's tables, so that a test reads as the line does.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "link/backends/net/net_serial_port.h"
#include "net/scripted_stream.h"

namespace tq::testing {

inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// IAC WILL BINARY, IAC DO BINARY, IAC WILL COM-PORT-OPTION; and the
// server's agreement: IAC DO BINARY, IAC WILL BINARY, IAC DO COM-PORT-OPTION.
inline const Bytes kClientOffers{0xFF, 0xFB, 0x00, 0xFF, 0xFD, 0x00, 0xFF, 0xFB, 0x2C};
inline const Bytes kServerAgrees{0xFF, 0xFD, 0x00, 0xFF, 0xFB, 0x00, 0xFF, 0xFD, 0x2C};

// Client commands: IAC SB 44 code value IAC SE.
inline Bytes client_command(std::uint8_t code, std::uint8_t value) {
  return {0xFF, 0xFA, 0x2C, code, value, 0xFF, 0xF0};
}
inline Bytes set_baudrate(std::uint8_t b3, std::uint8_t b2, std::uint8_t b1, std::uint8_t b0) {
  return {0xFF, 0xFA, 0x2C, 0x01, b3, b2, b1, b0, 0xFF, 0xF0};
}
// Server answers: the client's code plus 100.
inline Bytes server_answer(std::uint8_t code, std::uint8_t value) {
  return {0xFF, 0xFA, 0x2C, code, value, 0xFF, 0xF0};
}
inline Bytes baudrate_answer(std::uint8_t b3, std::uint8_t b2, std::uint8_t b1, std::uint8_t b0) {
  return {0xFF, 0xFA, 0x2C, 0x65, b3, b2, b1, b0, 0xFF, 0xF0};
}

inline const Bytes kAskBaudrate = set_baudrate(0, 0, 0, 0);  // value 0: the rate in force
inline const Bytes kAskParity = client_command(0x03, 0x00);
inline const Bytes kBaud9600 = set_baudrate(0x00, 0x00, 0x25, 0x80);
inline const Bytes kDatasize8 = client_command(0x02, 0x08);
inline const Bytes kParityNone = client_command(0x03, 0x01);
inline const Bytes kParityMark = client_command(0x03, 0x04);
inline const Bytes kParitySpace = client_command(0x03, 0x05);
inline const Bytes kStopsize1 = client_command(0x04, 0x01);
inline const Bytes kNoFlowControl = client_command(0x05, 0x01);
inline const Bytes kDtrOff = client_command(0x05, 0x09);
inline const Bytes kPurgeBoth = client_command(0x0C, 0x03);

inline const Bytes kBaud9600Confirmed = baudrate_answer(0x00, 0x00, 0x25, 0x80);
inline const Bytes kDatasize8Confirmed = server_answer(0x66, 0x08);
inline const Bytes kParityNoneConfirmed = server_answer(0x67, 0x01);
inline const Bytes kParityMarkConfirmed = server_answer(0x67, 0x04);
inline const Bytes kParitySpaceConfirmed = server_answer(0x67, 0x05);
inline const Bytes kStopsize1Confirmed = server_answer(0x68, 0x01);
inline const Bytes kPurgeConfirmed = server_answer(0x70, 0x03);

class Rfc2217PortTest : public ::testing::Test {
 protected:
  // The opening as ser2net answers it: each reply 2 ms after the request.
  bool open() {
    stream.answer(kClientOffers, kServerAgrees, 2);
    stream.answer(cat({kAskBaudrate, kAskParity}), cat({kBaud9600Confirmed, kParityNoneConfirmed}),
                  2);
    return port.attach(stream, net::LineControl::rfc2217);
  }

  // Opened and configured for 9600 baud with the parity given, the server
  // confirming every value 1 ms later; the log of sent bytes starts empty.
  void open_configured(Parity parity) {
    ASSERT_TRUE(open());
    const Bytes& set = parity == Parity::mark ? kParityMark : kParityNone;
    const Bytes& confirmed = parity == Parity::mark ? kParityMarkConfirmed : kParityNoneConfirmed;
    stream.answer(cat({kBaud9600, kDatasize8, set, kStopsize1}),
                  cat({kBaud9600Confirmed, kDatasize8Confirmed, confirmed, kStopsize1Confirmed}),
                  1);
    ASSERT_TRUE(port.apply_settings({9600, parity}));
    stream.clear_sent();
    start_ms = clock.now();
  }

  std::uint32_t since_start() const { return clock.now() - start_ms; }

  VirtualClock clock;
  ScriptedStream stream{clock};
  net::NetSerialPort port;
  std::uint32_t start_ms = 0;
};

}  // namespace tq::testing
