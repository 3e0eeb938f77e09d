// Telnet option negotiation for a client that asks for a few options and
// refuses every other: each side of each option is off, asked for, or on.
// A reply goes out only when a side changes, so two peers never loop
// (the rule of RFC 854, kept as in RFC 1143).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

namespace tq::net::telnet {

// Up to one reply of three bytes (IAC, verb, option); size 0 when none.
struct Reply {
  std::array<std::uint8_t, 3> bytes{};
  std::uint8_t size = 0;
};

class OptionTable {
 public:
  // Options this client takes when the server offers them (server WILL), and
  // options this client performs when the server asks (server DO).
  OptionTable(std::initializer_list<std::uint8_t> server_may,
              std::initializer_list<std::uint8_t> client_may);

  void reset();

  // Asks the server to turn an option on at its side (DO) or allow it at ours
  // (WILL). The bytes to send, or none when the option is already on or asked.
  Reply ask_server(std::uint8_t option);
  Reply offer(std::uint8_t option);

  // Takes a WILL, WONT, DO or DONT from the server; the reply to send.
  Reply receive(std::uint8_t verb, std::uint8_t option);

  bool server_on(std::uint8_t option) const { return server_[option] == Side::on; }
  bool client_on(std::uint8_t option) const { return client_[option] == Side::on; }
  // An option this client asked for and the server declined.
  bool refused(std::uint8_t option) const { return refused_[option]; }

 private:
  enum class Side : std::uint8_t { off, asked, on };

  std::array<bool, 256> server_may_{};
  std::array<bool, 256> client_may_{};
  std::array<Side, 256> server_{};
  std::array<Side, 256> client_{};
  std::array<bool, 256> refused_{};
};

}  // namespace tq::net::telnet
