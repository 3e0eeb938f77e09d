// The port as a session hands it out: every call goes to the device's own
// port, and the system's reason for the last transfer or setting that failed
// is kept, so that the export can leave it for its caller (errno, and
// GetLastError() on Windows) and the line trace can print it.
#pragma once

#include "link/forwarding_port.h"

namespace tq {

class WatchedPort final : public ForwardingPort {
 public:
  // The failure kept stays until a later transfer clears it, whichever port
  // that transfer goes to.
  void watch(SerialPort& port) { port_ = &port; }

  // The system's code behind the last failure: the port's own, or "timed
  // out" for a transfer that moved less than asked; 0 once a later transfer
  // moved everything it asked for.
  int failure() const { return failure_; }
  void forget_failure() { failure_ = 0; }

  bool read_settings(LineSettings& settings) override {
    return settled(port_->read_settings(settings));
  }
  bool apply_settings(const LineSettings& settings) override {
    return settled(port_->apply_settings(settings));
  }
  std::int32_t read(std::span<std::uint8_t> dest) override {
    return moved(port_->read(dest), dest.size());
  }
  std::int32_t write(std::span<const std::uint8_t> src) override {
    return moved(port_->write(src), src.size());
  }
  std::int32_t send_pending() override;
  bool confirm_settings() override { return settled(port_->confirm_settings()); }
  bool close() override { return settled(port_->close()); }

 private:
  bool settled(bool done);
  std::int32_t moved(std::int32_t count, std::size_t asked);
  int port_failure() const;

  int failure_ = 0;
};

}  // namespace tq
