// The one record of what is open: a slot for each device handle 80 to 99,
// empty or owning an open port with the name it was opened by. Port number n
// of the classic opening calls is the slot of handle n + 80.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// Where a device's frames go: point to point, or to one station of a bus.
struct LinkRoute {
  std::uint8_t link_mode;
  std::uint8_t station_address;
};

struct DeviceSlot {
  std::unique_ptr<SerialPort> port;  // null while the slot is empty
  std::string name;                  // the port's name, as it was opened
  // A device opened by name keeps its own route; one opened by port number
  // follows the process-wide link mode and station address.
  std::optional<LinkRoute> own_route;
};

class DeviceTable {
 public:
  // The slot of a device handle, or null for a handle outside 80 to 99.
  DeviceSlot* slot(std::int32_t dev);
  const DeviceSlot* slot(std::int32_t dev) const;

  // The highest handle whose slot is empty, or nothing when all are taken.
  std::optional<std::int32_t> free_handle() const;
  // Whether a port opened by exactly this name is open.
  bool holds_name(const std::string& name) const;
  // Every open port, for an opener that must not take what one of them holds.
  std::vector<const SerialPort*> open_ports() const;

  // Empties every slot; the ports go with their slots.
  void clear();

 private:
  std::array<DeviceSlot, kPortCount> slots_;
};

// Stands in for an empty slot: every operation fails, so a frame to a closed
// device ends like one to a broken port.
SerialPort& closed_port();

}  // namespace tq
