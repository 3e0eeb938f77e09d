#include "device_table.h"

namespace tq {
namespace {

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

}  // namespace

DeviceSlot* DeviceTable::slot(std::int32_t dev) {
  if (dev < kFirstHandle || dev >= kFirstHandle + kPortCount) return nullptr;
  return &slots_[static_cast<std::size_t>(dev - kFirstHandle)];
}

const DeviceSlot* DeviceTable::slot(std::int32_t dev) const {
  return const_cast<DeviceTable*>(this)->slot(dev);
}

std::optional<std::int32_t> DeviceTable::free_handle() const {
  for (int n = kPortCount - 1; n >= 0; --n) {
    if (slots_[static_cast<std::size_t>(n)].port == nullptr) return handle_of(n);
  }
  return std::nullopt;
}

bool DeviceTable::holds_name(const std::string& name) const {
  for (const DeviceSlot& slot : slots_) {
    if (slot.port != nullptr && slot.name == name) return true;
  }
  return false;
}

std::vector<const SerialPort*> DeviceTable::open_ports() const {
  std::vector<const SerialPort*> open;
  for (const DeviceSlot& slot : slots_) {
    if (slot.port != nullptr) open.push_back(slot.port.get());
  }
  return open;
}

void DeviceTable::clear() {
  for (DeviceSlot& slot : slots_) slot = DeviceSlot{};
}

SerialPort& closed_port() {
  // Stateless, so one object serves every thread.
  static ClosedPort port;
  return port;
}

}  // namespace tq
