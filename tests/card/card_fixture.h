// The card families' fixture: the scripted reader with the card state as at
// load, and small helpers to state what the reader saw.
#pragma once

#include <concepts>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "link/frame/frame_link.h"
#include "support/reader_fixture.h"

namespace tq::testing {

// ReaderTest starts every test with the card state as at load.
class CardTest : public ReaderTest {
 protected:
  // A reader that takes no request: three STX go unanswered, and send_frame
  // gives up with -16.
  void reader_goes_silent() {
    for (int i = 0; i < kTries; ++i) reader.on_byte(kStx);
  }

  // The command codes of every request the reader received, in order.
  Bytes commands() const {
    Bytes codes;
    for (const Request& request : reader.requests()) codes.push_back(request.command);
    return codes;
  }

  bool nothing_sent() const { return port.host_values().empty(); }
};

// The four bytes of a number, least significant first.
inline Bytes le32(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// Concatenation, for payloads built from parts.
inline Bytes operator+(Bytes left, const Bytes& right) {
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

// count bytes 0xA0, 0xA1, ... for data that must arrive in order.
inline Bytes counting_bytes(std::size_t count, std::uint8_t first = 0xA0) {
  Bytes bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

// A case of a parameterised table prints as its name in failure messages
// (bring it into the test's namespace with `using tq::testing::PrintTo;`).
template <typename Case>
requires requires(const Case& c) {
  { c.name } -> std::convertible_to<const char*>;
}
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// Names parameterised cases by their `name` field (letters and digits only).
struct CaseName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return info.param.name;
  }
};

}  // namespace tq::testing
