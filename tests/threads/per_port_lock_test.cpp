// Each port has its own exchange lock. A call that is stuck inside an
// exchange on one port (a read that does not come back, as on a dead line)
// holds up no call on another port; closing a device while a call is inside
// it waits for that call and ends it with a status; and the lock of one port
// passes to its waiters in the order they came. Nothing here waits on a
// clock: the stuck call is held by the test and let go when it says so.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "link/fair_lock.h"
#include "support/reader_fixture.h"
#include "threads/gated_port.h"
#include "tqreader.h"

namespace tq::testing {
namespace {

constexpr std::int32_t kStuck = 81;
// Long enough for any machine; only a call that waits for another port's
// exchange comes near it.
constexpr auto kGenerous = std::chrono::seconds(20);

class PerPortLockTest : public ReaderTest {
 protected:
  PerPortLockTest() { store_port(1, &stuck_port); }
  ~PerPortLockTest() override {
    stuck_port.release();  // whatever a failed test left stuck
    if (stuck_call.valid()) stuck_call.wait();
  }

  // A block read on the stuck port, on a thread of its own, and the moment
  // it is inside the exchange.
  void start_stuck_read() {
    stuck_call = std::async(std::launch::async, [] {
      std::array<std::uint8_t, 16> data{};
      return tq_read(kStuck, 4, data.data());
    });
    stuck_port.wait_until_inside();
  }

  GatedPort stuck_port;
  std::future<std::int16_t> stuck_call;
};

TEST_F(PerPortLockTest, AnExchangeRunsWhileAnotherPortsExchangeIsStuck) {
  start_stuck_read();
  const Bytes block{0x48, 0x65, 0x6C, 0x6C, 0x6F, 0x2C, 0x20, 0x74,
                    0x71, 0x74, 0x6F, 0x6F, 0x6C, 0x21, 0x20, 0x20};
  reader.answer(0, block);
  auto healthy = std::async(std::launch::async, [] {
    std::array<std::uint8_t, 16> data{};
    const std::int16_t result = tq_read(dev, 4, data.data());
    return std::make_pair(result, Bytes(data.begin(), data.end()));
  });
  ASSERT_EQ(healthy.wait_for(kGenerous), std::future_status::ready)
      << "the call on port 0 waited for the exchange stuck on port 1";
  const auto [result, data] = healthy.get();
  EXPECT_EQ(result, TQ_OK);
  EXPECT_EQ(data, block);
  // The stuck exchange is still inside its read all along.
  EXPECT_EQ(stuck_call.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

  stuck_port.release();
  EXPECT_LT(stuck_call.get(), 0);  // a failed read, then the link's tries
}

TEST_F(PerPortLockTest, ClosingWaitsForTheCallInsideAndItEndsWithAStatus) {
  start_stuck_read();
  auto closing = std::async(std::launch::async, [] { return tq_exit(kStuck); });
  // The close cannot take the port away from under the call.
  EXPECT_EQ(closing.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

  stuck_port.release();
  EXPECT_LT(stuck_call.get(), 0);
  ASSERT_EQ(closing.wait_for(kGenerous), std::future_status::ready);
  EXPECT_EQ(closing.get(), TQ_OK);
  // The handle names no port now: a call fails as on a closed port, and a
  // second close says there was nothing to close.
  std::array<std::uint8_t, 16> data{};
  EXPECT_EQ(tq_read(kStuck, 4, data.data()), TQ_ERR_WRITE);
  EXPECT_EQ(tq_exit(kStuck), TQ_ERR_CLOSE);
}

TEST(FairLockTest, ThePortsLockPassesToItsWaitersInTheOrderTheyCame) {
  constexpr int kWaiters = 6;
  FairLock lock;
  lock.lock();
  std::vector<int> order;
  std::vector<std::thread> waiters;
  for (int i = 0; i < kWaiters; ++i) {
    waiters.emplace_back([&lock, &order, i] {
      lock.lock();
      order.push_back(i);
      lock.unlock();
    });
    // The next one starts only once this one is in the queue.
    while (lock.waiting() != static_cast<std::size_t>(i + 1)) std::this_thread::yield();
  }
  lock.unlock();
  for (std::thread& waiter : waiters) waiter.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(FairLockTest, AReleasingThreadThatAsksAgainQueuesBehindTheWaiters) {
  FairLock lock;
  lock.lock();
  std::vector<int> order;
  std::thread waiter([&] {
    lock.lock();
    order.push_back(1);
    lock.unlock();
  });
  while (lock.waiting() != 1) std::this_thread::yield();
  lock.unlock();
  lock.lock();  // handed to the waiter already: this one waits its turn
  order.push_back(2);
  lock.unlock();
  waiter.join();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace tq::testing
