#include "engine/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>

#include "engine/bounded_queue.h"

namespace tessellon {
namespace {

TEST(WorkerPoolTest, EachWorkerRunsTheJobWithItsNumberAndWaitEndsWithThem) {
  WorkerPool pool;
  std::mutex mutex;
  std::multiset<int> ran;
  auto job = [&](int worker, std::stop_token) {
    std::lock_guard<std::mutex> lock(mutex);
    ran.insert(worker);
  };
  EXPECT_EQ(pool.Start(3, job), 3);
  EXPECT_EQ(pool.Start(2, job), 2);  // a second Start numbers its own workers from 0
  pool.Wait();
  EXPECT_EQ(ran, (std::multiset<int>{0, 0, 1, 1, 2}));
  EXPECT_FALSE(pool.StopRequested());
}

// Workers blocked on a queue with the pool's token end when the pool is
// stopped: by RequestStop, by the outer token it was made with, or by its
// destruction.
TEST(WorkerPoolTest, AStopEndsWorkersWaitingOnAQueue) {
  enum class Way { kRequestStop, kOuterToken, kDestruction };
  for (const Way way : {Way::kRequestStop, Way::kOuterToken, Way::kDestruction}) {
    SCOPED_TRACE(static_cast<int>(way));
    BoundedQueue<int> queue(1);
    std::stop_source outer;
    std::atomic<int> ended{0};
    {
      WorkerPool pool(outer.get_token());
      ASSERT_EQ(pool.Start(3,
                           [&](int, std::stop_token stop) {
                             EXPECT_EQ(queue.Pop(stop), std::nullopt);
                             ++ended;
                           }),
                3);
      if (way == Way::kRequestStop) pool.RequestStop();
      if (way == Way::kOuterToken) outer.request_stop();
      if (way != Way::kDestruction) {
        pool.Wait();
        EXPECT_EQ(ended, 3);
        EXPECT_TRUE(pool.StopRequested());
      }
    }
    EXPECT_EQ(ended, 3);
  }
}

}  // namespace
}  // namespace tessellon
