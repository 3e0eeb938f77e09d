/*
 * Splits an address by narrowing views of the caller's text: either branch checks the host and
 * leaves just the port text in name, and one failed check rejects the whole address.
 */
#include "link/backends/net/net_url.h"

#include <cctype>

namespace tq::net {
namespace {

std::optional<std::uint16_t> parse_port(std::string_view text) {
  // Five digits at most keep value within 99999, so it can't overflow; leading zeros count, so
  // 00080 gives 80 but 000080 is refused.
  if (text.empty() || text.size() > 5) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (value == 0 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

bool plain_host(std::string_view host) {
  for (char c : host) {
    // isalnum is undefined for negative values, which a plain char can hold.
    const auto byte = static_cast<unsigned char>(c);
    // Names, IPv4 addresses and their usual punctuation; no spaces, no
    // path, no user part.
    if (!std::isalnum(byte) && c != '.' && c != '-' && c != '_') return false;
  }
  return !host.empty();
}

}  // namespace

std::optional<NetAddress> parse_address(std::string_view address) {
  std::string_view name = address;
  std::string_view host;
  if (!name.empty() && name.front() == '[') {
    const std::size_t close = name.find(']');
    if (close == std::string_view::npos || close + 1 >= name.size() || name[close + 1] != ':') {
      return std::nullopt;
    }
    host = name.substr(1, close - 1);
    for (char c : host) {
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') {
        return std::nullopt;
      }
    }
    if (host.empty()) return std::nullopt;
    // Drops the bracket and colon too: in [::1]:80 close is 4, so six characters go and 80
    // remains.
    name.remove_prefix(close + 2);
  } else {
    // Splitting at the last colon turns an unbracketed ::1:80 into host ::1, which plain_host
    // refuses for its colons.
    const std::size_t colon = name.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    host = name.substr(0, colon);
    if (!plain_host(host)) return std::nullopt;
    name.remove_prefix(colon + 1);
  }
  const std::optional<std::uint16_t> port = parse_port(name);
  if (!port) return std::nullopt;
  return NetAddress{std::string(host), *port};
}

}  // namespace tq::net
