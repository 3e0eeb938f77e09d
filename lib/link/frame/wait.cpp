#include "link/frame/frame_link.h"

namespace tq {

void wait_ms(std::int32_t ms) {
  if (ms <= 0) return;
  Platform& system = platform();
  const std::uint32_t start = system.now_ms();
  const auto wanted = static_cast<std::uint32_t>(ms);
  for (std::uint32_t passed = 0; passed < wanted; passed = system.now_ms() - start) {
    // Sleep for the rest of the wait rather than spin: a pause can last
    // minutes (a long beep). The clock is looked at again after every sleep,
    // so a sleep that ends early never makes the wait shorter.
    system.sleep_ms(wanted - passed);
  }
}

}  // namespace tq
