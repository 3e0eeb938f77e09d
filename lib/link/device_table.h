// The one record of what is open: a device for each handle in use, and what
// each port's line remembers between openings. Handles 80 to 99 are the
// port numbers' (n + 80); a device opened by name takes a free one of them,
// from 99 down, and then handles from 100 up. The table's mutex is held only
// to look a handle up or change the record, never across a transfer: a slow
// opening or a dead reader holds up no other device.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "link/device.h"

namespace tq {

inline constexpr int kPortCount = 20;
inline constexpr std::int32_t kFirstHandle = 80;
// Devices opened by name once 80 to 99 are taken.
inline constexpr std::int32_t kFirstExtraHandle = kFirstHandle + kPortCount;
inline constexpr std::int32_t kExtraHandleCount = 1000;
inline constexpr std::int32_t kHandleEnd = kFirstExtraHandle + kExtraHandleCount;

constexpr bool is_port_number(int port_number) {
  return port_number >= 0 && port_number < kPortCount;
}
constexpr std::int32_t handle_of(int port_number) {
  return kFirstHandle + port_number;
}

// Why a handle could not be claimed.
enum class Claim : std::uint8_t { claimed, handle_taken, name_taken, no_handle_free };

struct Reservation {
  Claim claim = Claim::claimed;
  std::int32_t dev = -1;
  std::shared_ptr<Device> device;  // set when claimed
};

class DeviceTable {
 public:
  // The device a handle names, or null for a handle that names none.
  std::shared_ptr<Device> find(std::int32_t dev) const;

  // Claims a handle for a new device on the named port, with the line's
  // memory of the port's last opening. The device is not open yet: calls
  // made with the handle meanwhile end as on a closed port.
  Reservation reserve(std::int32_t dev, const std::string& name,
                      std::optional<LinkRoute> own_route);
  // The same with the first free handle: 99 down to 80, then 100 up.
  Reservation reserve_free(const std::string& name, LinkRoute own_route);

  // The devices with an open port, kept alive for as long as the caller
  // holds them: for an opener that must not take what one of them holds.
  std::vector<std::shared_ptr<Device>> open_devices() const;
  // Hands an opened port to a reserved device, whose exchange lock the
  // caller holds.
  void attach(Device& device, std::unique_ptr<SerialPort> port);

  // Empties the handle's slot if it still holds this device, and keeps the
  // line's memory for the port's next opening. The caller holds the
  // device's exchange lock.
  void release(std::int32_t dev, const std::shared_ptr<Device>& device);

  // Every frame built tells the table its sequence byte's successor: a port
  // opened for the first time starts there, so a program that uses one
  // reader at a time sees one unbroken sequence.
  void note_next_sequence(std::uint8_t next) {
    next_sequence_.store(next, std::memory_order_relaxed);
  }
  std::uint8_t next_sequence() const { return next_sequence_.load(std::memory_order_relaxed); }

  // Back to the state at load: no device, no memory. The ports go with
  // their devices.
  void clear();

 private:
  Reservation claim(std::int32_t dev, const std::string& name,
                    std::optional<LinkRoute> own_route);  // caller holds mutex_
  bool name_held(const std::string& name) const;          // caller holds mutex_
  std::shared_ptr<Device>& slot(std::int32_t dev);        // caller holds mutex_

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Device>> slots_ =
      std::vector<std::shared_ptr<Device>>(kHandleEnd - kFirstHandle);
  std::map<std::string, LineMemory> memory_;
  std::atomic<std::uint8_t> next_sequence_{0};
};

// The one table of the process.
DeviceTable& device_table();

// Stands in for a closed device: every operation fails, so a frame to it
// ends like one to a broken port.
SerialPort& closed_port();

}  // namespace tq
