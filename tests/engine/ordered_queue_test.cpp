#include "engine/ordered_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <stop_token>
#include <thread>
#include <vector>

#include "engine/worker_pool.h"

namespace tessellon {
namespace {

constexpr auto kLetItRun = std::chrono::milliseconds(50);

// Pops every item, releasing each at once; the numbers in the order taken.
std::vector<int> Drain(OrderedQueue<int>& queue) {
  std::vector<int> taken;
  while (auto item = queue.Pop()) {
    EXPECT_EQ(item->first, item->second);
    taken.push_back(item->first);
    queue.Release();
  }
  return taken;
}

TEST(OrderedQueueTest, InOrderHandsItemsOutByNumberWhateverOrderTheyArrive) {
  const std::vector<std::vector<int>> arrivals = {
      {0, 1, 2, 3}, {3, 2, 1, 0}, {2, 0, 3, 1}, {1, 3, 0, 2}};
  for (const std::vector<int>& arrival : arrivals) {
    OrderedQueue<int> queue(4, true);
    for (int index : arrival) ASSERT_TRUE(queue.Push(index, index));
    queue.Close();
    EXPECT_EQ(Drain(queue), (std::vector<int>{0, 1, 2, 3}));
  }
}

TEST(OrderedQueueTest, AsTheyComeHandsOutTheLowestNumberReady) {
  OrderedQueue<int> queue(4, false);
  ASSERT_TRUE(queue.Push(2, 2));
  ASSERT_TRUE(queue.Push(3, 3));
  EXPECT_EQ(queue.Pop()->first, 2);  // 0 and 1 are not waited for
  queue.Release();
  ASSERT_TRUE(queue.Push(0, 0));
  queue.Close();
  EXPECT_EQ(Drain(queue), (std::vector<int>{0, 3}));
  // In order, a missing number ends the consumers at the close.
  OrderedQueue<int> gap(4, true);
  ASSERT_TRUE(gap.Push(1, 1));
  gap.Close();
  EXPECT_EQ(gap.Pop(), std::nullopt);
}

// An item taken keeps its place until released; in order, an item ahead of the
// next one never takes the last place, which the next one gets at once.
TEST(OrderedQueueTest, ItemsHoldTheirPlaceUntilReleasedAndTheNextOneAlwaysFindsRoom) {
  OrderedQueue<int> queue(2, true);
  ASSERT_TRUE(queue.Push(1, 1));
  std::atomic<bool> pushed{false};
  std::thread ahead([&] {
    EXPECT_TRUE(queue.Push(2, 2));  // would take the last place: waits
    pushed = true;
  });
  std::this_thread::sleep_for(kLetItRun);
  EXPECT_FALSE(pushed);
  ASSERT_TRUE(queue.Push(0, 0));  // the next one: the place kept for it
  EXPECT_EQ(queue.Pop()->first, 0);
  EXPECT_EQ(queue.Pop()->first, 1);  // two taken, none released: still full
  std::this_thread::sleep_for(kLetItRun);
  EXPECT_FALSE(pushed);
  queue.Release();
  ahead.join();
  EXPECT_TRUE(pushed);
  queue.Release();
  queue.Close();
  EXPECT_EQ(Drain(queue), (std::vector<int>{2}));
}

// Many producers finishing in a random order, a small bound, one consumer in
// order: every item comes, in order, and never more held than the bound.
TEST(OrderedQueueTest, ProducersOnAPoolNeverDeadlockAnInOrderConsumer) {
  constexpr int kItems = 300, kBound = 3;
  for (const bool inOrder : {true, false}) {
    SCOPED_TRACE(inOrder);
    OrderedQueue<int> queue(kBound, inOrder);
    std::atomic<int> next{0}, held{0}, peak{0};
    WorkerPool producers;
    ASSERT_EQ(
        producers.Start(4,
                        [&](int worker, std::stop_token stop) {
                          std::minstd_rand random(static_cast<unsigned>(worker) + 1);
                          for (int i = next++; i < kItems; i = next++) {
                            std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
                            if (!queue.Push(i, i, stop)) return;
                            const int now = ++held;
                            int seen = peak;
                            while (now > seen && !peak.compare_exchange_weak(seen, now)) {
                            }
                          }
                        }),
        4);
    std::vector<int> taken;
    std::thread consumer([&] {
      while (auto item = queue.Pop()) {
        taken.push_back(item->first);
        --held;
        queue.Release();
      }
    });
    producers.Wait();
    queue.Close();
    consumer.join();
    ASSERT_EQ(taken.size(), static_cast<std::size_t>(kItems));
    if (inOrder) {
      EXPECT_TRUE(std::is_sorted(taken.begin(), taken.end()));
    }
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(std::unique(taken.begin(), taken.end()), taken.end());
    EXPECT_LE(peak, kBound);
  }
}

TEST(OrderedQueueTest, AStopWakesPushesAndPopsWaitingWithItsToken) {
  std::stop_source stop;
  OrderedQueue<int> full(1, false), empty(1, true);
  ASSERT_TRUE(full.Push(0, 0));
  std::atomic<int> refused{0};
  std::thread producer([&] { refused += full.Push(1, 1, stop.get_token()) ? 0 : 1; });
  std::thread consumer([&] { refused += empty.Pop(stop.get_token()) ? 0 : 1; });
  std::this_thread::sleep_for(kLetItRun);
  stop.request_stop();
  producer.join();
  consumer.join();
  EXPECT_EQ(refused, 2);
}

}  // namespace
}  // namespace tessellon
