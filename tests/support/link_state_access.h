// The library's state as a test sees it, outside any export: the
// process-wide values of the classic interface, and what one device's line
// keeps, each as a snapshot and as a change.
#pragma once

#include "link/session.h"

namespace tq::testing {

inline LinkState link_state() {
  return shared_link_state().read();
}

template <typename Change>
void change_link_state(Change change) {
  shared_link_state().change(change);
}

// Whether a device handle names an open port.
inline bool is_open(std::int32_t dev) {
  Session session(dev);
  return session.has_port();
}

// What the device's line remembers (frame sequence, contact card).
inline LineMemory line_memory(std::int32_t dev) {
  Session session(dev);
  return session.line().memory;
}

template <typename Change>
void change_line_memory(std::int32_t dev, Change change) {
  Session session(dev);
  change(session.line().memory);
}

}  // namespace tq::testing
