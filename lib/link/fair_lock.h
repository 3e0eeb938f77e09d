// A port's exchange lock, served in the order the calls asked for it. A
// plain mutex lets the thread that just released it take it again at once,
// and a thread calling a reader that stopped answering could then hold every
// other call on that port off for as long as it keeps calling. Here the lock
// passes straight to the longest waiter, and only that one is woken.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace tq {

class FairLock {
 public:
  FairLock() = default;
  FairLock(const FairLock&) = delete;
  FairLock& operator=(const FairLock&) = delete;

  void lock();
  void unlock();

  // How many callers wait for the lock now: for tests that line callers up.
  std::size_t waiting();

 private:
  // A waiting caller, on its own stack: it sleeps until unlock() hands it
  // the lock.
  struct Waiter {
    std::condition_variable wake;
    Waiter* next = nullptr;
    bool granted = false;
  };

  std::mutex mutex_;
  bool held_ = false;
  Waiter* first_ = nullptr;  // the queue of waiters, oldest first
  Waiter* last_ = nullptr;
  std::size_t waiting_ = 0;
};

}  // namespace tq
