// The system's own platform: ports by the name their number resolves to, and
// the operating system's clock. A name that is a network address goes to
// the network backend, any other to the operating system's serial ports.
#include <array>

#include "net/net_ports.h"
#include "net/net_url.h"
#include "os_services.h"
#include "port_name.h"
#include "port_table.h"

namespace tq {
namespace {

// A port as the platform hands it out: the backend's port, held under its
// number until it is closed, so that one number is never open in two
// backends at once (TQ_COM<n+1> may name another kind of port between two
// openings).
class HeldPort final : public SerialPort {
 public:
  bool held() const { return port_ != nullptr; }
  void hold(SerialPort* port) { port_ = port; }

  void set_buffer_sizes(std::size_t input, std::size_t output) override {
    port_->set_buffer_sizes(input, output);
  }
  void set_timeouts(const PortTimeouts& timeouts) override { port_->set_timeouts(timeouts); }
  bool read_settings(LineSettings& settings) override { return port_->read_settings(settings); }
  bool apply_settings(const LineSettings& settings) override {
    return port_->apply_settings(settings);
  }
  void purge() override { port_->purge(); }
  std::int32_t read(std::span<std::uint8_t> dest) override { return port_->read(dest); }
  std::int32_t write(std::span<const std::uint8_t> src) override { return port_->write(src); }
  bool close() override {
    SerialPort* port = port_;
    port_ = nullptr;
    return port->close();
  }

 private:
  SerialPort* port_ = nullptr;
};

SerialPort* open_by_name(int port_number, const std::string& name, OpenError& error) {
  if (net::is_network_name(name)) return net::open_network_port(port_number, name, error);
  return os::open_serial(port_number, name, error);
}

class SystemPlatform final : public Platform {
 public:
  SerialPort* open_port(int port_number, OpenError& error) override {
    error = OpenError::failed;
    if (!is_port_number(port_number)) return nullptr;
    HeldPort& held = held_[static_cast<std::size_t>(port_number)];
    if (held.held()) {
      error = OpenError::in_use;
      os::set_in_use_error();
      return nullptr;
    }
    SerialPort* port = open_by_name(port_number, port_name(port_number), error);
    if (port == nullptr) return nullptr;
    held.hold(port);
    return &held;
  }

  std::uint32_t now_ms() override { return os::now_ms(); }
  void clear_system_error() override { os::clear_system_error(); }
  void sleep_ms(std::uint32_t ms) override { os::sleep_ms(ms); }

 private:
  std::array<HeldPort, kPortCount> held_;
};

}  // namespace

Platform& system_platform() {
  static SystemPlatform instance;
  return instance;
}

}  // namespace tq
