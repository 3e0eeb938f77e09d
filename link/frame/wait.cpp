#include <algorithm>

#include "frame_link.h"

namespace tq {

void wait_ms(std::int32_t ms) {
  if (ms <= 0) return;
  Platform& system = platform();
  const std::uint32_t start = system.now_ms();
  const auto wanted = static_cast<std::uint32_t>(ms);
  for (std::uint32_t passed = 0; passed < wanted; passed = system.now_ms() - start) {
    // A pause can last minutes (a long beep): sleep in small steps rather than
    // spin, and still look at the clock so the wait is never shorter.
    system.sleep_ms(std::min<std::uint32_t>(wanted - passed, 1));
  }
}

}  // namespace tq
