// One export's hold on a device. Every export that talks to a reader opens a
// Session first: it finds the device behind the handle and takes that
// device's exchange lock until the export returns, so calls on one port are
// served one at a time, in the order they came, and a chained export (a card
// search, a combined operation) never has another thread's frame land inside
// its chain; calls on other ports run meanwhile. The process-wide values of
// the classic interface are read when the session starts and never wait for
// an exchange.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "link/device.h"
#include "link/device_table.h"
#include "link/link_state.h"
#include "link/serial_port.h"
#include "link/watched_port.h"

namespace tq {

class Session {
 public:
  // A device handle that names no port: for calls about no device.
  static constexpr std::int32_t kNoDevice = -1;

  explicit Session(std::int32_t dev = kNoDevice);
  // A session on a device being opened, which the table has reserved.
  Session(std::int32_t dev, std::shared_ptr<Device> device);
  // Leaves the system's reason for a port failure of this export where the
  // caller reads it (errno, GetLastError()), and keeps it (0 when there is
  // none) as the calling thread's last reason, where a binding reads it.
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  std::int32_t dev() const { return dev_; }

  // The open port of the device. A handle that names no open device gives a
  // port on which every operation fails.
  SerialPort& port();
  bool has_port() const;

  // Where the device's frames go: its own route when it was opened by name,
  // else the process-wide link mode and station address as they stood when
  // the session began.
  LinkRoute route() const { return route_; }

  // What the device's line keeps: the frame sequence, the contact card's
  // framing, the raw image buffer. A handle that names no open device gets
  // a scratch copy that goes with the session.
  LineState& line();

  // The card type of the last request: the device's own when it was opened
  // by name, else the process-wide one.
  std::uint16_t card_type() const;
  void set_card_type(std::uint16_t card_type);

  // Closes the device's port and gives its handle back; the line's memory
  // stays for the port's next opening. False when the system reported that
  // closing failed. Calls waiting for the device then end as on a closed
  // port.
  bool close_device();

  // The system's code behind the last port failure of this export, 0 when
  // none; and forgetting it, where a failure has no system reason behind it.
  int port_failure() const { return watched_.failure(); }
  void forget_port_failure() { watched_.forget_failure(); }

  // The system's reason for a failure before any port of this export
  // existed (the opening, a port held already): kept for the calling thread
  // as the session ends, and put back where the system keeps it.
  void blame_system(int code) { blamed_ = code; }

 private:
  Device* live() const { return device_ != nullptr && device_->open ? device_.get() : nullptr; }

  std::int32_t dev_;
  std::shared_ptr<Device> device_;
  std::unique_lock<FairLock> hold_;
  LinkRoute route_{kLinkRs232, 1};
  std::unique_ptr<LineState> scratch_;
  WatchedPort watched_;
  int blamed_ = 0;
};

// For tests and harnesses, outside any export: back to the state at load
// (no port open, nothing remembered), and filling or emptying the slot of a
// port number with a port the caller keeps (null empties it).
void reset_link_state();
void store_port(int port_number, SerialPort* port);
void clear_port(int port_number);

}  // namespace tq
