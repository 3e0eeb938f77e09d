/*
 * Ties a call on a reader to the device behind its handle. Building a Session looks the device up,
 * takes its exchange lock and fixes the route. port(), line() and the card type calls then ask
 * live() each time, so after close_device() they fall back to the closed port, scratch memory and
 * the process-wide value. The destructor publishes a failure while the lock is still held. The
 * functions at the end fill and empty device slots outside such a call.
 */
#include "link/session.h"

#include "link/frame/line_trace.h"
#include "link/system_reason.h"

namespace tq {

SharedLinkState& shared_link_state() {
  static SharedLinkState state;
  return state;
}

Session::Session(std::int32_t dev) : Session(dev, device_table().find(dev)) {}

Session::Session(std::int32_t dev, std::shared_ptr<Device> device)
    : dev_(dev), device_(std::move(device)) {
  // hold_ is declared after device_, so it unlocks before the reference that keeps the lock object
  // alive is dropped.
  if (device_ != nullptr) hold_ = std::unique_lock(device_->exchange);
  if (device_ != nullptr && device_->own_route) {
    route_ = *device_->own_route;
  } else {
    const LinkState shared = shared_link_state().read();
    route_ = {shared.link_mode, shared.station_address};
  }
}

Session::~Session() {
  const int failure = watched_.failure();
  // Left where the system keeps it for the caller, whatever the call did
  // after the failure (a trace line is a write of its own).
  if (failure != 0) {
    platform().set_system_error(failure);
  } else if (blamed_ != 0) {
    platform().set_system_error(blamed_);
  }
  keep_system_reason(blamed_ != 0 ? blamed_ : failure);
}

SerialPort& Session::port() {
  const Device* device = live();
  watched_.watch(device != nullptr && device->port != nullptr ? *device->port : closed_port());
  return watched_;
}

bool Session::has_port() const {
  const Device* device = live();
  return device != nullptr && device->port != nullptr;
}

LineState& Session::line() {
  if (Device* device = live()) return device->line;
  // Built on the first such call only, so a session takes at most one sequence byte from the table
  // this way.
  if (scratch_ == nullptr) {
    // A frame to no device still takes the process's next sequence byte, as
    // it always did.
    scratch_ = std::make_unique<LineState>();
    scratch_->memory.frame_sequence = device_table().next_sequence();
  }
  return *scratch_;
}

std::uint16_t Session::card_type() const {
  if (const Device* device = live(); device != nullptr && device->own_route) {
    return device->own_card_type;
  }
  return shared_link_state().read().last_card_type;
}

void Session::set_card_type(std::uint16_t card_type) {
  if (Device* device = live(); device != nullptr && device->own_route) {
    device->own_card_type = card_type;
    return;
  }
  shared_link_state().change([card_type](LinkState& state) { state.last_card_type = card_type; });
}

bool Session::close_device() {
  if (!has_port()) return false;
  const bool closed = port().close();
  // Runs whether or not closing worked, so a failed close still gives the handle back.
  device_table().release(dev_, device_);
  return closed;
}

void reset_link_state() {
  shared_link_state().change([](LinkState& state) { state = LinkState{}; });
  device_table().clear();
  reset_trace();
}

void store_port(int port_number, SerialPort* port) {
  const std::int32_t dev = handle_of(port_number);
  DeviceTable& table = device_table();
  if (std::shared_ptr<Device> held = table.find(dev)) {
    // Waits for a call in flight on the old device; the lock goes at the closing brace, before the
    // handle is reserved again.
    Session session(dev, held);
    table.release(dev, held);
  }
  if (port == nullptr) return;
  const Reservation reservation = table.reserve(dev, platform().port_name(port_number), std::nullopt);
  if (reservation.device == nullptr) return;
  Session session(dev, reservation.device);
  // The slot owns only a forwarder, so the caller's port must outlive its stay there.
  table.attach(*reservation.device, borrow_port(*port));
}

void clear_port(int port_number) {
  store_port(port_number, nullptr);
}

}  // namespace tq
