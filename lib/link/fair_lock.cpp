#include "link/fair_lock.h"

namespace tq {

void FairLock::lock() {
  std::unique_lock hold(mutex_);
  if (!held_ && first_ == nullptr) {
    held_ = true;
    return;
  }
  Waiter self;
  if (last_ != nullptr) {
    last_->next = &self;
  } else {
    first_ = &self;
  }
  last_ = &self;
  ++waiting_;
  self.wake.wait(hold, [&self] { return self.granted; });
}

void FairLock::unlock() {
  std::lock_guard hold(mutex_);
  Waiter* next = first_;
  if (next == nullptr) {
    held_ = false;
    return;
  }
  // Handed over without ever being free, so no newcomer slips in between.
  first_ = next->next;
  --waiting_;
  if (first_ == nullptr) last_ = nullptr;
  next->granted = true;
  // Woken under the mutex: the waiter's condition variable lives on its
  // stack and is gone as soon as it has seen `granted` and returned.
  next->wake.notify_one();
}

std::size_t FairLock::waiting() {
  std::lock_guard hold(mutex_);
  return waiting_;
}

}  // namespace tq
