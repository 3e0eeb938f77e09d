#include "session.h"

#include "port_table.h"

namespace tq {
namespace {

FairLock link_lock;
LinkState link_state;

}  // namespace

Session::Session(std::int32_t dev) : hold_(link_lock), state_(link_state), dev_(dev) {}

SerialPort& Session::port() {
  SerialPort* port = slot_of(state_, dev_);
  return port != nullptr ? *port : closed_port();
}

bool Session::has_port() const {
  return slot_of(state_, dev_) != nullptr;
}

void reset_link_state() {
  Session().state() = LinkState{};
}

void store_port(int port_number, SerialPort* port) {
  Session session;
  if (is_port_number(port_number)) {
    session.state().port_table[static_cast<std::size_t>(port_number)] = port;
  }
}

void clear_port(int port_number) {
  store_port(port_number, nullptr);
}

}  // namespace tq
