// Port names that reach a reader over the network:
//   rfc2217://HOST:PORT   Telnet with the COM-PORT-OPTION (RFC 2217)
//   socket://HOST:PORT    a raw TCP byte stream
// HOST is a name, an IPv4 address or an IPv6 address in brackets; PORT is
// 1 to 65535. The scheme is read without regard to case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tq::net {

enum class LineControl : std::uint8_t { raw, rfc2217 };

struct NetUrl {
  LineControl control;
  std::string host;  // without brackets
  std::uint16_t port;
};

// True when the name is meant for the network: it begins with one of the
// two schemes (a malformed rest is refused by parse_url, not sent elsewhere).
bool is_network_name(std::string_view name);

// The parts of a well-formed name; nothing for anything else (no port, a
// port out of range, an empty host, a path or other trailing text).
std::optional<NetUrl> parse_url(std::string_view name);

}  // namespace tq::net
