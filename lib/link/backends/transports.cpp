#include "transports.h"

#include <array>
#include <cctype>

#include "net/net_ports.h"
#include "os_services.h"

namespace tq {
namespace {

// A new kind of port is one opener in a file of its own and one row here.
// The row without a scheme comes last: it takes every other name.
constexpr std::array kTransports{
    Transport{"rfc2217://", net::open_network_port},
    Transport{"socket://", net::open_network_port},
    Transport{"", os::open_serial},
};

bool begins_with(std::string_view name, std::string_view scheme) {
  if (name.size() < scheme.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(name[i])) != scheme[i]) return false;
  }
  return true;
}

}  // namespace

const Transport& transport_of(std::string_view name) {
  for (const Transport& transport : kTransports) {
    if (begins_with(name, transport.scheme)) return transport;
  }
  return kTransports.back();
}

}  // namespace tq
