// A port whose reads block until the test lets them go: a reader in the
// middle of an exchange, for as long as the test wants, with no clock
// involved. The test learns when a call has reached the read.
#pragma once

#include <condition_variable>
#include <mutex>

#include "link/serial_port.h"

namespace tq::testing {

class GatedPort final : public SerialPort {
 public:
  // Waits until a call is blocked in read().
  void wait_until_inside() {
    std::unique_lock hold(mutex_);
    changed_.wait(hold, [this] { return inside_; });
  }
  // Lets every read go: each fails from then on, as a broken line does.
  void release() {
    std::lock_guard hold(mutex_);
    released_ = true;
    changed_.notify_all();
  }

  void set_buffer_sizes(std::size_t, std::size_t) override {}
  void set_timeouts(const PortTimeouts&) override {}
  bool read_settings(LineSettings& settings) override {
    settings = LineSettings{};
    return true;
  }
  bool apply_settings(const LineSettings&) override { return true; }
  void purge() override {}
  std::int32_t read(std::span<std::uint8_t>) override {
    std::unique_lock hold(mutex_);
    inside_ = true;
    changed_.notify_all();
    changed_.wait(hold, [this] { return released_; });
    return -1;
  }
  std::int32_t write(std::span<const std::uint8_t> src) override {
    return static_cast<std::int32_t>(src.size());
  }
  bool close() override { return true; }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool inside_ = false;
  bool released_ = false;
};

}  // namespace tq::testing
