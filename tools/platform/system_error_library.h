// The system's reason behind the calling thread's last call of the library
// on a device, as the library itself keeps it: read right after the call,
// it is that call's own, whatever the tool did between. Inline, so that the
// parts of the tool that need no reader link without the library.
#pragma once

#include <array>
#include <cstdint>

#include "platform/system_error.h"
#include "tqreader_ext.h"

namespace tqtool::platform {

inline SystemError library_system_error() {
  std::array<char, TQX_ERROR_TEXT_SIZE> text{};
  const std::int32_t code = tqx_last_error_code();
  if (tqx_last_error_text(text.data(), static_cast<std::uint16_t>(text.size())) != TQ_OK) {
    text[0] = '\0';
  }
  return system_error_of(code, text.data());
}

}  // namespace tqtool::platform
