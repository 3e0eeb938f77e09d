#include <atomic>
#include <cstring>

#include "link/forwarding_port.h"
#include "link/serial_port.h"

namespace tq {
namespace {

// Installed by tests before any call; atomic so that a reader thread never
// sees a half-written pointer.
std::atomic<Platform*> installed{nullptr};

// A test's fake port in a slot that owns what it holds.
class BorrowedPort final : public ForwardingPort {
 public:
  explicit BorrowedPort(SerialPort& port) : ForwardingPort(&port) {}
};

}  // namespace

std::string Platform::system_error_text(int code) {
  return std::strerror(code);
}

Platform& platform() {
  Platform* replacement = installed.load(std::memory_order_acquire);
  return replacement != nullptr ? *replacement : system_platform();
}

void use_platform(Platform* replacement) {
  installed.store(replacement, std::memory_order_release);
}

std::unique_ptr<SerialPort> borrow_port(SerialPort& port) {
  return std::make_unique<BorrowedPort>(port);
}

}  // namespace tq
