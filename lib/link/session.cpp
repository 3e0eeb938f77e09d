#include "session.h"

namespace tq {
namespace {

std::mutex link_lock;
LinkState link_state;
DeviceTable device_table;

}  // namespace

Session::Session(std::int32_t dev)
    : hold_(link_lock), state_(link_state), devices_(device_table), dev_(dev) {}

Session::~Session() {
  if (watched_.failure() != 0) platform().set_system_error(watched_.failure());
}

SerialPort& Session::port() {
  DeviceSlot* slot = devices_.slot(dev_);
  watched_.watch(slot != nullptr && slot->port != nullptr ? *slot->port : closed_port());
  return watched_;
}

bool Session::has_port() const {
  const DeviceSlot* slot = devices_.slot(dev_);
  return slot != nullptr && slot->port != nullptr;
}

LinkRoute Session::route() const {
  const DeviceSlot* slot = devices_.slot(dev_);
  if (slot != nullptr && slot->port != nullptr && slot->own_route) return *slot->own_route;
  return {state_.link_mode, state_.station_address};
}

void reset_link_state() {
  Session session;
  session.state() = LinkState{};
  session.devices().clear();
}

void store_port(int port_number, SerialPort* port) {
  Session session;
  if (DeviceSlot* slot = session.devices().slot(handle_of(port_number))) {
    *slot = DeviceSlot{};
    if (port != nullptr) slot->port = borrow_port(*port);
  }
}

void clear_port(int port_number) {
  store_port(port_number, nullptr);
}

}  // namespace tq
