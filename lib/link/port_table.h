// Port numbers, the device handles that name them (port number + 80), and
// the slots of the port table.
#pragma once

#include <cstdint>

#include "link_state.h"
#include "serial_port.h"

namespace tq {

inline constexpr std::int32_t kFirstHandle = 80;

constexpr bool is_port_number(int port_number) {
  return port_number >= 0 && port_number < kPortCount;
}
constexpr std::int32_t handle_of(int port_number) {
  return kFirstHandle + port_number;
}

// The open port of a device handle, or null for a handle outside 80 to 99 and
// for an empty slot.
SerialPort* slot_of(const LinkState& state, std::int32_t dev);

// Stands in for an empty slot: every operation fails, so a frame to a closed
// device ends like one to a broken port.
SerialPort& closed_port();

}  // namespace tq
