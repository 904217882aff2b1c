#include "engine/bounded_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <numeric>
#include <stop_token>
#include <thread>
#include <vector>

namespace tessellon {
namespace {

// Long enough for a push that should have waited to have gone through if it
// did not wait; a correct queue passes however slow the machine is.
constexpr auto kLetItRun = std::chrono::milliseconds(50);

TEST(BoundedQueueTest, AFullQueueHoldsTheProducerBackUntilAnItemIsTaken) {
  BoundedQueue<int> queue(2);
  ASSERT_TRUE(queue.Push(0));
  ASSERT_TRUE(queue.Push(1));
  std::atomic<bool> pushed{false};
  std::thread producer([&] {
    EXPECT_TRUE(queue.Push(2));
    pushed = true;
  });
  std::this_thread::sleep_for(kLetItRun);
  EXPECT_FALSE(pushed);
  EXPECT_EQ(queue.Size(), 2u);
  EXPECT_EQ(queue.Pop(), 0);
  producer.join();
  EXPECT_TRUE(pushed);
  EXPECT_EQ(queue.Pop(), 1);
  EXPECT_EQ(queue.Pop(), 2);
}

TEST(BoundedQueueTest, CloseLetsTheConsumersTakeWhatIsQueuedThenEndsThem) {
  constexpr int kItems = 500;
  BoundedQueue<int> queue(3);
  std::vector<long> sums(4, 0);
  std::vector<std::thread> consumers;
  for (long& sum : sums) {
    consumers.emplace_back([&queue, &sum] {
      while (std::optional<int> item = queue.Pop()) sum += *item;
    });
  }
  for (int i = 1; i <= kItems; ++i) ASSERT_TRUE(queue.Push(i));
  queue.Close();
  for (std::thread& consumer : consumers) consumer.join();
  EXPECT_EQ(std::accumulate(sums.begin(), sums.end(), 0L), long{kItems} * (kItems + 1) / 2);
  EXPECT_FALSE(queue.Push(1));  // closed: refused
  EXPECT_EQ(queue.Pop(), std::nullopt);
}

TEST(BoundedQueueTest, AStopWakesEveryProducerAndConsumerWaitingWithItsToken) {
  std::stop_source stop;
  BoundedQueue<int> full(1), empty(1);
  ASSERT_TRUE(full.Push(7));
  std::atomic<int> refused{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&, i] { refused += full.Push(i, stop.get_token()) ? 0 : 1; });
    waiters.emplace_back([&] { refused += empty.Pop(stop.get_token()) ? 0 : 1; });
  }
  std::this_thread::sleep_for(kLetItRun);
  stop.request_stop();
  for (std::thread& waiter : waiters) waiter.join();
  EXPECT_EQ(refused, 6);
  // Once stopped, what is still queued is not handed out with that token.
  EXPECT_EQ(full.Pop(stop.get_token()), std::nullopt);
  EXPECT_EQ(full.Pop(), 7);
}

}  // namespace
}  // namespace tessellon
