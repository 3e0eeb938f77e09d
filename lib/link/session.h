// One export's hold on the link. Every export that talks to a reader, or
// changes what the next one sends, opens a Session first: it takes the
// process-wide lock and keeps it until the export returns, so calls from any
// number of threads are served one at a time, and a chained export (a card
// search, a combined operation) never has another thread's frame land inside
// its chain. The link state is reached only through a Session.
#pragma once

#include <cstdint>
#include <mutex>

#include "fair_lock.h"
#include "link_state.h"
#include "serial_port.h"

namespace tq {

class Session {
 public:
  // A device handle that names no port: for calls about no device.
  static constexpr std::int32_t kNoDevice = -1;

  explicit Session(std::int32_t dev = kNoDevice);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  std::int32_t dev() const { return dev_; }
  LinkState& state() { return state_; }

  // The open port of the device. A handle outside 80 to 99, or one whose slot
  // is empty, gives a port on which every operation fails.
  SerialPort& port();
  bool has_port() const;

 private:
  std::unique_lock<FairLock> hold_;
  LinkState& state_;
  std::int32_t dev_;
};

// For tests and harnesses, outside any export: back to the state at load
// (no port open), and filling or emptying a slot directly.
void reset_link_state();
void store_port(int port_number, SerialPort* port);
void clear_port(int port_number);

}  // namespace tq
