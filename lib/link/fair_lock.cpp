#include "fair_lock.h"

namespace tq {

void FairLock::lock() {
  std::unique_lock hold(mutex_);
  const std::uint64_t ticket = next_ticket_++;
  turn_.wait(hold, [this, ticket] { return serving_ == ticket; });
}

void FairLock::unlock() {
  {
    std::lock_guard hold(mutex_);
    ++serving_;
  }
  // Every waiter looks at the number; only the next ticket goes on.
  turn_.notify_all();
}

}  // namespace tq
