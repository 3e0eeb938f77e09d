// The PC/SC driver's DEVICENAME parser on any text: it gives a name whose
// port is non-empty and whose options are in range, or nothing.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "device_name.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto name = tq::pcsc::parse_device_name(text);
  if (!name) return 0;
  if (name->port.empty() || name->port.size() > size) std::abort();
  switch (name->baud) {
    case 9600:
    case 19200:
    case 28800:
    case 38400:
    case 57600:
    case 115200:
      break;
    default:
      std::abort();
  }
  const std::uint32_t period = tq::pcsc::poll_period_ms(*name);
  if (period < 50 || period > 60000) std::abort();
  return 0;
}
