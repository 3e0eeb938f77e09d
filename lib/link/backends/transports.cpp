#include "link/backends/transports.h"

#include <array>
#include <cctype>

#include "link/backends/net/net_error.h"
#include "link/backends/net/net_ports.h"
#include "link/backends/os_services.h"

namespace tq {
namespace {

constexpr std::string_view kSeparator = "://";

// A new kind of port is one opener in a file of its own and one row here.
constexpr std::array kSchemes{
    Scheme{"rfc2217", net::LineControl::rfc2217, net::open_network_port},
    Scheme{"socket", net::LineControl::raw, net::open_network_port},
};

bool same_without_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != lower[i]) return false;
  }
  return true;
}

// Refused before anything is opened under that name: a mistyped scheme
// must not fall through to a local device of that name.
std::unique_ptr<SerialPort> refuse_unknown_scheme(OpenError& error) {
  error = OpenError::unknown_scheme;
  net::set_failure(net::Failure::unknown_scheme);
  return nullptr;
}

}  // namespace

bool is_url(std::string_view name) {
  return name.find(kSeparator) != std::string_view::npos;
}

const Scheme* scheme_of(std::string_view name) {
  const std::size_t separator = name.find(kSeparator);
  if (separator == std::string_view::npos) return nullptr;
  for (const Scheme& scheme : kSchemes) {
    if (same_without_case(name.substr(0, separator), scheme.name)) return &scheme;
  }
  return nullptr;
}

std::string known_schemes() {
  std::string list;
  for (std::size_t i = 0; i < kSchemes.size(); ++i) {
    if (i > 0) list += i + 1 == kSchemes.size() ? " and " : ", ";
    list += std::string(kSchemes[i].name) + std::string(kSeparator);
  }
  return list;
}

std::unique_ptr<SerialPort> open_by_name(const std::string& name,
                                         std::span<const SerialPort* const> open,
                                         OpenError& error) {
  if (!is_url(name)) return os::open_serial(name, open, error);
  const Scheme* scheme = scheme_of(name);
  if (scheme == nullptr) return refuse_unknown_scheme(error);
  const std::string_view address =
      std::string_view(name).substr(name.find(kSeparator) + kSeparator.size());
  return scheme->open(address, scheme->control, open, error);
}

}  // namespace tq
