// The system's own platform: ports by the name their number resolves to, and
// the operating system's clock.
#include "os_services.h"
#include "port_name.h"
#include "port_table.h"

namespace tq {
namespace {

class SystemPlatform final : public Platform {
 public:
  SerialPort* open_port(int port_number, OpenError& error) override {
    error = OpenError::failed;
    if (!is_port_number(port_number)) return nullptr;
    return os::open_serial(port_number, port_name(port_number), error);
  }

  std::uint32_t now_ms() override { return os::now_ms(); }
  void sleep_ms(std::uint32_t ms) override { os::sleep_ms(ms); }
};

}  // namespace

Platform& system_platform() {
  static SystemPlatform instance;
  return instance;
}

}  // namespace tq
