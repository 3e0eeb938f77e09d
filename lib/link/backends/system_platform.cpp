// The system's own platform: ports by name through the transport table, the
// name a port number opens, and the operating system's clock and errors.
#include "link/backends/os_services.h"
#include "link/backends/port_name.h"
#include "link/backends/transports.h"

namespace tq {
namespace {

class SystemPlatform final : public Platform {
 public:
  std::string port_name(int port_number) override { return tq::port_name(port_number); }

  std::unique_ptr<SerialPort> open_port(const std::string& name,
                                        std::span<const SerialPort* const> open,
                                        OpenError& error) override {
    return open_by_name(name, open, error);
  }
  std::string known_schemes() override { return tq::known_schemes(); }

  std::uint32_t now_ms() override { return os::now_ms(); }
  void sleep_ms(std::uint32_t ms) override { os::sleep_ms(ms); }

  void clear_system_error() override { os::set_system_error(0); }
  void set_system_error(int code) override { os::set_system_error(code); }
  int system_error() override { return os::system_error(); }
  int in_use_error() override { return os::in_use_error(); }
  int timed_out_error() override { return os::timed_out_error(); }
  std::string system_error_text(int code) override { return os::system_error_text(code); }
};

}  // namespace

Platform& system_platform() {
  static SystemPlatform instance;
  return instance;
}

}  // namespace tq
