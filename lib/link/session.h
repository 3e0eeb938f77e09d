// One export's hold on the link. Every export that talks to a reader, or
// changes what the next one sends, opens a Session first: it takes the
// process-wide lock and keeps it until the export returns, so calls from any
// number of threads are served one at a time, and a chained export (a card
// search, a combined operation) never has another thread's frame land inside
// its chain. The link state and the device table are reached only through a
// Session.
#pragma once

#include <cstdint>
#include <mutex>

#include "device_table.h"
#include "link_state.h"
#include "serial_port.h"
#include "watched_port.h"

namespace tq {

class Session {
 public:
  // A device handle that names no port: for calls about no device.
  static constexpr std::int32_t kNoDevice = -1;

  explicit Session(std::int32_t dev = kNoDevice);
  // Leaves the system's reason for a port failure of this export where the
  // caller reads it (errno, GetLastError()).
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  std::int32_t dev() const { return dev_; }
  // Points the session at another device, for an opening that chose a
  // free handle under the lock.
  void use_device(std::int32_t dev) { dev_ = dev; }
  LinkState& state() { return state_; }
  DeviceTable& devices() { return devices_; }

  // The open port of the device. A handle outside 80 to 99, or one whose slot
  // is empty, gives a port on which every operation fails.
  SerialPort& port();
  bool has_port() const;

  // Where the device's frames go: its own route when it was opened by name,
  // else the process-wide link mode and station address.
  LinkRoute route() const;

  // The system's code behind the last port failure of this export, 0 when
  // none; and forgetting it, where a failure has no system reason behind it.
  int port_failure() const { return watched_.failure(); }
  void forget_port_failure() { watched_.forget_failure(); }

 private:
  std::unique_lock<std::mutex> hold_;
  LinkState& state_;
  DeviceTable& devices_;
  std::int32_t dev_;
  WatchedPort watched_;
};

// For tests and harnesses, outside any export: back to the state at load
// (no port open), and filling or emptying a slot with a port the caller
// keeps (null empties it).
void reset_link_state();
void store_port(int port_number, SerialPort* port);
void clear_port(int port_number);

}  // namespace tq
