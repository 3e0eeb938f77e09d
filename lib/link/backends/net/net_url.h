// The address of a network port, what its name holds after "scheme://"
// (the scheme itself is the transport table's):
//   HOST:PORT
// HOST is a name, an IPv4 address or an IPv6 address in brackets; PORT is
// 1 to 65535.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tq::net {

// How the port carries the line settings: not at all (a raw byte stream),
// or in band with the COM-PORT-OPTION of RFC 2217.
enum class LineControl : std::uint8_t { raw, rfc2217 };

struct NetAddress {
  std::string host;  // without brackets
  std::uint16_t port;
};

// The parts of a well-formed address; nothing for anything else (no port, a
// port out of range, an empty host, a path or other trailing text).
std::optional<NetAddress> parse_address(std::string_view address);

}  // namespace tq::net
