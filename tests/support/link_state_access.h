// The library's process-wide state as a test sees it: a snapshot, and a
// change, each through a session of its own, outside any export.
#pragma once

#include "session.h"

namespace tq::testing {

inline LinkState link_state() {
  Session session;
  return session.state();
}

// Whether a device handle names an open port.
inline bool is_open(std::int32_t dev) {
  Session session(dev);
  return session.has_port();
}

template <typename Change>
void change_link_state(Change change) {
  Session session;
  change(session.state());
}

}  // namespace tq::testing
