#include <atomic>
#include <cstring>

#include "serial_port.h"

namespace tq {
namespace {

// Installed by tests before any call; atomic so that a reader thread never
// sees a half-written pointer.
std::atomic<Platform*> installed{nullptr};

class BorrowedPort final : public SerialPort {
 public:
  explicit BorrowedPort(SerialPort& port) : port_(port) {}

  void set_buffer_sizes(std::size_t input, std::size_t output) override {
    port_.set_buffer_sizes(input, output);
  }
  void set_timeouts(const PortTimeouts& timeouts) override { port_.set_timeouts(timeouts); }
  bool read_settings(LineSettings& settings) override { return port_.read_settings(settings); }
  bool apply_settings(const LineSettings& settings) override {
    return port_.apply_settings(settings);
  }
  void purge() override { port_.purge(); }
  std::int32_t read(std::span<std::uint8_t> dest) override { return port_.read(dest); }
  std::int32_t write(std::span<const std::uint8_t> src) override { return port_.write(src); }
  bool close() override { return port_.close(); }
  int system_error() const override { return port_.system_error(); }

 private:
  SerialPort& port_;
};

}  // namespace

std::string Platform::system_error_text(int code) {
  return std::strerror(code);
}

Platform& platform() {
  Platform* replacement = installed.load(std::memory_order_acquire);
  return replacement != nullptr ? *replacement : system_platform();
}

void use_platform(Platform* replacement) {
  installed.store(replacement, std::memory_order_release);
}

std::unique_ptr<SerialPort> borrow_port(SerialPort& port) {
  return std::make_unique<BorrowedPort>(port);
}

}  // namespace tq
