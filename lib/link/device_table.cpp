/*
 * Tracks which handles and port names are in use, with one vector slot per handle and a map from
 * port name to remembered line state. A device is entered by reserve or reserve_free, gets its
 * port through attach, and leaves through release, which saves the state that the next claim on
 * that name copies back. The public methods that touch the slots or the map lock the mutex
 * themselves, while claim, name_held and slot must not, since a std::mutex cannot be locked twice
 * by one thread.
 */
#include "link/device_table.h"

#include "link/link_state.h"

namespace tq {
namespace {

// Transfers return -1 rather than 0, so the timed byte loops end at once with an error instead of
// retrying until their deadline.
class ClosedPort final : public SerialPort {
 public:
  void set_buffer_sizes(std::size_t, std::size_t) override {}
  void set_timeouts(const PortTimeouts&) override {}
  bool read_settings(LineSettings&) override { return false; }
  bool apply_settings(const LineSettings&) override { return false; }
  void purge() override {}
  std::int32_t read(std::span<std::uint8_t>) override { return -1; }
  std::int32_t write(std::span<const std::uint8_t>) override { return -1; }
  bool close() override { return false; }
};

// Accepts 80 to 1099, as kHandleEnd is 80 + 20 + 1000.
bool in_table(std::int32_t dev) {
  return dev >= kFirstHandle && dev < kHandleEnd;
}

}  // namespace

// Does no range check, so callers test in_table first or loop within the limits: 80 is index 0,
// 1099 index 1019.
std::shared_ptr<Device>& DeviceTable::slot(std::int32_t dev) {
  return slots_[static_cast<std::size_t>(dev - kFirstHandle)];
}

// The pointer is copied under the mutex, so the caller's device survives a release that empties
// the slot right afterwards.
std::shared_ptr<Device> DeviceTable::find(std::int32_t dev) const {
  if (!in_table(dev)) return nullptr;
  std::lock_guard hold(mutex_);
  return slots_[static_cast<std::size_t>(dev - kFirstHandle)];
}

bool DeviceTable::name_held(const std::string& name) const {
  for (const std::shared_ptr<Device>& device : slots_) {
    if (device != nullptr && device->name == name) return true;
  }
  return false;
}

// Both checks and the store happen under one hold of the mutex, so two openers cannot claim the
// same handle or name. If both are taken, handle_taken is reported.
Reservation DeviceTable::claim(std::int32_t dev, const std::string& name,
                               std::optional<LinkRoute> own_route) {
  if (slot(dev) != nullptr) return {Claim::handle_taken, dev, nullptr};
  if (name_held(name)) return {Claim::name_taken, dev, nullptr};
  auto device = std::make_shared<Device>(name, own_route, kCardTypeAtLoad);
  const auto remembered = memory_.find(name);
  if (remembered != memory_.end()) {
    device->line.memory = remembered->second;
  } else {
    device->line.memory.frame_sequence = next_sequence_.load(std::memory_order_relaxed);
  }
  slot(dev) = device;
  return {Claim::claimed, dev, std::move(device)};
}

Reservation DeviceTable::reserve(std::int32_t dev, const std::string& name,
                                 std::optional<LinkRoute> own_route) {
  if (!in_table(dev)) return {Claim::no_handle_free, dev, nullptr};
  std::lock_guard hold(mutex_);
  return claim(dev, name, own_route);
}

Reservation DeviceTable::reserve_free(const std::string& name, LinkRoute own_route) {
  std::lock_guard hold(mutex_);
  // Checked before the search so that a held name is reported as such even when no handle is free.
  if (name_held(name)) return {Claim::name_taken, -1, nullptr};
  // The port numbers' handles first, from the top, so that those a program
  // opens with tq_init() stay free as long as possible; then the rest.
  for (std::int32_t dev = kFirstExtraHandle - 1; dev >= kFirstHandle; --dev) {
    if (slot(dev) == nullptr) return claim(dev, name, own_route);
  }
  for (std::int32_t dev = kFirstExtraHandle; dev < kHandleEnd; ++dev) {
    if (slot(dev) == nullptr) return claim(dev, name, own_route);
  }
  return {Claim::no_handle_free, -1, nullptr};
}

std::vector<std::shared_ptr<Device>> DeviceTable::open_devices() const {
  std::lock_guard hold(mutex_);
  std::vector<std::shared_ptr<Device>> open;
  for (const std::shared_ptr<Device>& device : slots_) {
    // Tests port and not open, because open is guarded by the exchange lock, which is not held
    // here.
    if (device != nullptr && device->port != nullptr) open.push_back(device);
  }
  return open;
}

void DeviceTable::attach(Device& device, std::unique_ptr<SerialPort> port) {
  std::lock_guard hold(mutex_);
  device.port = std::move(port);
  device.open = true;
}

void DeviceTable::release(std::int32_t dev, const std::shared_ptr<Device>& device) {
  std::lock_guard hold(mutex_);
  device->open = false;
  memory_[device->name] = device->line.memory;
  // The handle may already belong to a newer device, whose slot must stay as it is.
  if (in_table(dev) && slot(dev) == device) slot(dev) = nullptr;
}

void DeviceTable::clear() {
  std::lock_guard hold(mutex_);
  for (std::shared_ptr<Device>& device : slots_) device = nullptr;
  memory_.clear();
  next_sequence_.store(0, std::memory_order_relaxed);
}

DeviceTable& device_table() {
  static DeviceTable table;
  return table;
}

SerialPort& closed_port() {
  // Stateless, so one object serves every thread.
  static ClosedPort port;
  return port;
}

}  // namespace tq
