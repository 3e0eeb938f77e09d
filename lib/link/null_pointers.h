// Every export that takes a pointer refuses a null one with -48 before it
// opens a session, so nothing is sent and no state changes.
#pragma once

namespace tq {

template <class... Pointers>
constexpr bool any_null(const Pointers*... pointers) {
  return ((pointers == nullptr) || ...);
}

}  // namespace tq
