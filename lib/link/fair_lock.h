// The process-wide lock of the link, served in the order the calls asked for
// it: each caller draws a ticket and waits until its number comes up, so a
// call waits at most for the calls queued before it. A plain mutex lets the
// thread that just released it take it again at once, and a thread calling a
// reader that stopped answering can then hold every other call off for as
// long as it keeps calling.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tq {

class FairLock {
 public:
  FairLock() = default;
  FairLock(const FairLock&) = delete;
  FairLock& operator=(const FairLock&) = delete;

  void lock();
  void unlock();

 private:
  std::mutex mutex_;
  std::condition_variable turn_;
  std::uint64_t next_ticket_ = 0;
  std::uint64_t serving_ = 0;
};

}  // namespace tq
