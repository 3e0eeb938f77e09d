#include "net_ports.h"

#include <array>
#include <cctype>

#include "net_error.h"
#include "net_serial_port.h"
#include "net_url.h"
#include "port_table.h"
#include "tcp_stream.h"

namespace tq::net {
namespace {

struct NetSlot {
  TcpStream stream;
  NetSerialPort port;
  std::string endpoint;  // host in lower case and port, as the name gave them
};

std::array<NetSlot, kPortCount> slots;

std::string endpoint_of(const NetUrl& url) {
  std::string key;
  for (char c : url.host) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key + ":" + std::to_string(url.port);
}

bool endpoint_taken(const std::string& endpoint) {
  for (const NetSlot& slot : slots) {
    if (slot.port.is_open() && slot.endpoint == endpoint) return true;
  }
  return false;
}

bool peer_taken(const PeerAddress& peer) {
  for (const NetSlot& slot : slots) {
    if (slot.port.is_open() && slot.stream.peer() == peer) return true;
  }
  return false;
}

}  // namespace

SerialPort* open_network_port(int port_number, const std::string& name, OpenError& error) {
  error = OpenError::failed;
  if (!is_port_number(port_number)) {
    set_failure(Failure::malformed_name);
    return nullptr;
  }
  NetSlot& slot = slots[static_cast<std::size_t>(port_number)];
  const std::optional<NetUrl> url = parse_url(name);
  if (slot.port.is_open() || (url && endpoint_taken(endpoint_of(*url)))) {
    error = OpenError::in_use;
    set_failure(Failure::in_use);
    return nullptr;
  }
  if (!url) {
    set_failure(Failure::malformed_name);
    return nullptr;
  }
  switch (slot.stream.connect(url->host, url->port, kConnectTimeoutMs, peer_taken)) {
    case ConnectResult::connected:
      break;
    case ConnectResult::in_use:
      error = OpenError::in_use;
      return nullptr;
    case ConnectResult::failed:
      return nullptr;
  }
  if (!slot.port.attach(slot.stream, url->control)) return nullptr;
  slot.endpoint = endpoint_of(*url);
  error = OpenError::none;
  return &slot.port;
}

}  // namespace tq::net
