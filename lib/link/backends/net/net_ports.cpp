/*
 * Opens a TCP connection by address and returns it with its serial port as one object. The opener
 * compares the address with the open ports twice, by its text before connecting and by the peer
 * address during the connect, and only then attaches the serial port to the stream. Afterwards
 * each failed transfer, settings call or close copies the thread's last error into the object, so
 * system_error() still gives the reason when later calls have changed it.
 */
#include "link/backends/net/net_ports.h"

#include <cctype>

#include "link/backends/net/net_error.h"
#include "link/backends/net/net_serial_port.h"
#include "link/backends/net/socket/tcp_stream.h"
#include "link/forwarding_port.h"

namespace tq::net {
namespace {

// The connection and the port over it, as the opener hands them out: the
// stream lives exactly as long as the port that uses it.
class NetworkPort final : public ForwardingPort {
 public:
  // The base is constructed before port_, so the pointer it gets here names an object not yet
  // built.
  explicit NetworkPort(std::string endpoint)
      : ForwardingPort(&port_), endpoint_(std::move(endpoint)) {}

  TcpStream& stream() { return stream_; }
  NetSerialPort& port() { return port_; }
  const std::string& endpoint() const { return endpoint_; }
  const PeerAddress& peer() const { return stream_.peer(); }

  bool read_settings(LineSettings& settings) override {
    return kept(port_.read_settings(settings));
  }
  bool apply_settings(const LineSettings& settings) override {
    return kept(port_.apply_settings(settings));
  }
  std::int32_t read(std::span<std::uint8_t> dest) override { return kept(port_.read(dest)); }
  std::int32_t write(std::span<const std::uint8_t> src) override { return kept(port_.write(src)); }
  std::int32_t send_pending() override { return kept(port_.send_pending()); }
  bool confirm_settings() override { return kept(port_.confirm_settings()); }
  bool close() override { return kept(port_.close()); }
  int system_error() const override { return error_; }

 private:
  // The port leaves its reason as the thread's last error; keep it.
  bool kept(bool done) {
    if (!done) error_ = last_error();
    return done;
  }
  // Only a negative count is a failure: a short read, or the positive count of unsent bytes from
  // send_pending(), leaves error_ alone.
  std::int32_t kept(std::int32_t moved) {
    if (moved < 0) error_ = last_error();
    return moved;
  }

  std::string endpoint_;  // host in lower case and port, as the name gave them
  // Declared before port_, so that it is destroyed after it: port_ holds a pointer to this stream.
  TcpStream stream_;
  NetSerialPort port_;
  int error_ = 0;
};

// Lower case makes "Gate:4001" and "gate:4001" one key. The cast matters because tolower() is
// undefined for negative char values.
std::string endpoint_of(const NetAddress& address) {
  std::string key;
  for (char c : address.host) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key + ":" + std::to_string(address.port);
}

// Null for a port of another kind, so the list of open ports may mix kinds.
const NetworkPort* as_network_port(const SerialPort* port) {
  return dynamic_cast<const NetworkPort*>(port);
}

}  // namespace

std::unique_ptr<SerialPort> open_network_port(std::string_view address, LineControl control,
                                              std::span<const SerialPort* const> open,
                                              OpenError& error) {
  error = OpenError::failed;
  const std::optional<NetAddress> parsed = parse_address(address);
  if (!parsed) {
    set_failure(Failure::malformed_name);
    return nullptr;
  }
  const std::string endpoint = endpoint_of(*parsed);
  const auto endpoint_taken = [&] {
    for (const SerialPort* port : open) {
      if (const NetworkPort* net = as_network_port(port); net && net->endpoint() == endpoint) {
        return true;
      }
    }
    return false;
  };
  if (endpoint_taken()) {
    error = OpenError::in_use;
    set_failure(Failure::in_use);
    return nullptr;
  }
  // Catches what the text comparison cannot: two different names that lead to the same address and
  // port.
  const auto peer_taken = [&](const PeerAddress& peer) {
    for (const SerialPort* port : open) {
      if (const NetworkPort* net = as_network_port(port); net && net->peer() == peer) return true;
    }
    return false;
  };
  auto port = std::make_unique<NetworkPort>(endpoint);
  switch (port->stream().connect(parsed->host, parsed->port, kConnectTimeoutMs, peer_taken)) {
    case ConnectResult::connected:
      break;
    case ConnectResult::in_use:
      error = OpenError::in_use;
      return nullptr;
    case ConnectResult::failed:
      return nullptr;
  }
  // error is still OpenError::failed here, and returning destroys the port together with its
  // stream.
  if (!port->port().attach(port->stream(), control)) return nullptr;
  error = OpenError::none;
  return port;
}

}  // namespace tq::net
