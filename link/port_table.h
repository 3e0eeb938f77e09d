// The open ports, one slot per port number, and the device handles that name
// them (port number + 80).
#pragma once

#include <cstdint>

#include "serial_port.h"

namespace tq {

inline constexpr int kPortCount = 20;
inline constexpr std::int32_t kFirstHandle = 80;

constexpr bool is_port_number(int port_number) {
  return port_number >= 0 && port_number < kPortCount;
}
constexpr std::int32_t handle_of(int port_number) {
  return kFirstHandle + port_number;
}

// The port of a device handle. A handle outside 80 to 99, or one whose slot is
// empty, gives a port on which every operation fails.
SerialPort& port_of(std::int32_t dev);
bool is_open(std::int32_t dev);

// Only the opening and closing functions fill and empty slots.
void store_port(int port_number, SerialPort* port);
void clear_port(int port_number);

}  // namespace tq
