// The protocol a contact card speaks, as the library read it from the card's
// answer to reset at the last reset of the device: the tool reads no ATR
// itself.
#pragma once

#include <cstdint>
#include <string>

#include "tqreader_ext.h"

namespace tqtool {

// "T=1" or "T=0".
inline std::string contact_protocol(std::int32_t dev) {
  return tqx_cpu_protocol(dev) == 1 ? "T=1" : "T=0";
}

}  // namespace tqtool
