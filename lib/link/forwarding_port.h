// A port that passes every call on to another it does not own. Decorators
// derive from it and override only what they add to.
#pragma once

#include "link/serial_port.h"

namespace tq {

class ForwardingPort : public SerialPort {
 public:
  explicit ForwardingPort(SerialPort* port = nullptr) : port_(port) {}

  void set_buffer_sizes(std::size_t input, std::size_t output) override {
    port_->set_buffer_sizes(input, output);
  }
  void set_timeouts(const PortTimeouts& timeouts) override { port_->set_timeouts(timeouts); }
  bool read_settings(LineSettings& settings) override { return port_->read_settings(settings); }
  bool apply_settings(const LineSettings& settings) override {
    return port_->apply_settings(settings);
  }
  void purge() override { port_->purge(); }
  std::int32_t read(std::span<std::uint8_t> dest) override { return port_->read(dest); }
  std::int32_t write(std::span<const std::uint8_t> src) override { return port_->write(src); }
  std::int32_t send_pending() override { return port_->send_pending(); }
  bool confirm_settings() override { return port_->confirm_settings(); }
  bool close() override { return port_->close(); }
  int system_error() const override { return port_->system_error(); }

 protected:
  SerialPort* port_;
};

}  // namespace tq
