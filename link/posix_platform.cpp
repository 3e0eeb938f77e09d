// The system's own platform on POSIX: ports by device name, CLOCK_MONOTONIC.
#include <time.h>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "port_table.h"
#include "posix_serial_port.h"

namespace tq {
namespace {

// Port n is /dev/ttyS<n>, unless TQ_COM<n+1> names another device: a USB
// adapter, or the pseudo-terminal of a simulated reader. Read at each opening.
const char* device_name(int port_number, std::array<char, 24>& default_name) {
  char variable[24];
  std::snprintf(variable, sizeof variable, "TQ_COM%d", port_number + 1);
  if (const char* path = std::getenv(variable); path != nullptr && *path != '\0') return path;
  std::snprintf(default_name.data(), default_name.size(), "/dev/ttyS%d", port_number);
  return default_name.data();
}

class PosixPlatform final : public Platform {
 public:
  SerialPort* open_port(int port_number, OpenError& error) override {
    error = OpenError::failed;
    if (!is_port_number(port_number)) return nullptr;
    posix::PosixSerialPort& port = ports_[static_cast<std::size_t>(port_number)];
    if (port.is_open()) {
      error = OpenError::in_use;
      return nullptr;
    }
    std::array<char, 24> default_name{};
    return port.open(device_name(port_number, default_name), error) ? &port : nullptr;
  }

  std::uint32_t now_ms() override {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000 +
                                      static_cast<std::uint64_t>(now.tv_nsec) / 1000000);
  }

  void sleep_ms(std::uint32_t ms) override {
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
  }

 private:
  std::array<posix::PosixSerialPort, kPortCount> ports_;
};

}  // namespace

Platform& system_platform() {
  static PosixPlatform instance;
  return instance;
}

}  // namespace tq
