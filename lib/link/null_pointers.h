// Every export that takes a pointer refuses a null one with -48 before it
// opens a session, so nothing is sent and no state changes. An input of 0
// bytes (a command or display codes with a count of 0) is never read, and
// may be null as before.
#pragma once

namespace tq {

template <class... Pointers>
constexpr bool any_null(const Pointers*... pointers) {
  return ((pointers == nullptr) || ...);
}

}  // namespace tq
