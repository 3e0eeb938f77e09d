#include <atomic>

#include "serial_port.h"

namespace tq {
namespace {

// Installed by tests before any call; atomic so that a reader thread never
// sees a half-written pointer.
std::atomic<Platform*> installed{nullptr};

}  // namespace

Platform& platform() {
  Platform* replacement = installed.load(std::memory_order_acquire);
  return replacement != nullptr ? *replacement : system_platform();
}

void use_platform(Platform* replacement) {
  installed.store(replacement, std::memory_order_release);
}

}  // namespace tq
