#include "net_url.h"

#include <cctype>

namespace tq::net {
namespace {

constexpr std::string_view kRfc2217Scheme = "rfc2217://";
constexpr std::string_view kSocketScheme = "socket://";

bool starts_with_scheme(std::string_view name, std::string_view scheme) {
  if (name.size() < scheme.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(name[i])) != scheme[i]) return false;
  }
  return true;
}

std::optional<std::uint16_t> parse_port(std::string_view text) {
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
    const auto byte = static_cast<unsigned char>(c);
    // Names, IPv4 addresses and their usual punctuation; no spaces, no
    // path, no user part.
    if (!std::isalnum(byte) && c != '.' && c != '-' && c != '_') return false;
  }
  return !host.empty();
}

}  // namespace

bool is_network_name(std::string_view name) {
  return starts_with_scheme(name, kRfc2217Scheme) || starts_with_scheme(name, kSocketScheme);
}

std::optional<NetUrl> parse_url(std::string_view name) {
  NetUrl url{};
  if (starts_with_scheme(name, kRfc2217Scheme)) {
    url.control = LineControl::rfc2217;
    name.remove_prefix(kRfc2217Scheme.size());
  } else if (starts_with_scheme(name, kSocketScheme)) {
    url.control = LineControl::raw;
    name.remove_prefix(kSocketScheme.size());
  } else {
    return std::nullopt;
  }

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
    name.remove_prefix(close + 2);
  } else {
    const std::size_t colon = name.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    host = name.substr(0, colon);
    if (!plain_host(host)) return std::nullopt;
    name.remove_prefix(colon + 1);
  }
  const std::optional<std::uint16_t> port = parse_port(name);
  if (!port) return std::nullopt;
  url.host = std::string(host);
  url.port = *port;
  return url;
}

}  // namespace tq::net
