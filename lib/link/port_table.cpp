/*
 * Maps a device handle to its slot in the port table, and supplies one shared port object whose
 * settings and transfers all report failure.
 */
#include "port_table.h"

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

SerialPort* slot_of(const LinkState& state, std::int32_t dev) {
  // The range test must come before the subtraction is cast: handle 79 would give -1, a huge
  // unsigned index. Handle 80 gives slot 0.
  if (dev < kFirstHandle || dev >= kFirstHandle + kPortCount) return nullptr;
  return state.port_table[static_cast<std::size_t>(dev - kFirstHandle)];
}

SerialPort& closed_port() {
  // Stateless, so one object serves every thread.
  static ClosedPort port;
  return port;
}

}  // namespace tq
