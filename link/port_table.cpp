#include "port_table.h"

#include <array>

namespace tq {
namespace {

// Stands in for an empty slot: every operation fails, so a frame to a closed
// device ends like one to a broken port.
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

ClosedPort closed_port;
std::array<SerialPort*, kPortCount> port_table{};

SerialPort* slot_of(std::int32_t dev) {
  if (dev < kFirstHandle || dev >= kFirstHandle + kPortCount) return nullptr;
  return port_table[static_cast<std::size_t>(dev - kFirstHandle)];
}

}  // namespace

SerialPort& port_of(std::int32_t dev) {
  SerialPort* port = slot_of(dev);
  return port != nullptr ? *port : closed_port;
}

bool is_open(std::int32_t dev) {
  return slot_of(dev) != nullptr;
}

void store_port(int port_number, SerialPort* port) {
  if (is_port_number(port_number)) port_table[static_cast<std::size_t>(port_number)] = port;
}

void clear_port(int port_number) {
  store_port(port_number, nullptr);
}

}  // namespace tq
