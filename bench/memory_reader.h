// A reader in memory behind the serial port interface: it answers every
// request at once with status 0 and 16 data bytes, so that a benchmark sees
// only the library's own work on a frame, with no line and no other thread.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "link/serial_port.h"

namespace tq::bench {

class MemoryReader final : public SerialPort {
 public:
  void set_buffer_sizes(std::size_t, std::size_t) override {}
  void set_timeouts(const PortTimeouts&) override {}
  bool read_settings(LineSettings&) override { return true; }
  bool apply_settings(const LineSettings&) override { return true; }
  void purge() override { to_host_.clear(); }
  std::int32_t read(std::span<std::uint8_t> dest) override;
  std::int32_t write(std::span<const std::uint8_t> src) override;
  bool close() override { return true; }

 private:
  enum class Expect : std::uint8_t { stx, frame, answer_dle, final_dle };
  void take(std::uint8_t byte);

  Expect expect_ = Expect::stx;
  bool after_dle_ = false;
  std::deque<std::uint8_t> to_host_;
  std::vector<std::uint8_t> answer_;
};

// The platform of the benchmarks that use it: port 0 is the memory reader,
// the clock is the system's.
class MemoryPlatform final : public Platform {
 public:
  std::string port_name(int port_number) override { return "memory:" + std::to_string(port_number); }
  std::unique_ptr<SerialPort> open_port(const std::string& name,
                                        std::span<const SerialPort* const> open,
                                        OpenError& error) override;
  std::uint32_t now_ms() override { return system_platform().now_ms(); }
  void sleep_ms(std::uint32_t ms) override { system_platform().sleep_ms(ms); }

  MemoryReader reader;
};

}  // namespace tq::bench
