// The window's latest-request helper: a new request stops the one before
// through its stop token, only the latest result is accepted, and no thread
// outlives the helper.

#include "window/latest_request_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stop_token>
#include <thread>

namespace tessellon {
namespace {

using namespace std::chrono_literals;

// Work that runs until its request is abandoned, then says so.
struct UntilStopped {
  std::promise<void> stopped;
  std::future<void> seen = stopped.get_future();

  LatestRequestThreads::Work Work() {
    return [this](std::uint64_t, std::stop_token stop) {
      std::mutex mutex;
      std::condition_variable_any never;
      std::unique_lock<std::mutex> lock(mutex);
      never.wait(lock, stop, [] { return false; });
      stopped.set_value();
    };
  }
};

TEST(LatestRequestThreadsTest, ANewRequestStopsTheOneBeforeAndOnlyItsResultCounts) {
  UntilStopped first;
  std::promise<std::uint64_t> firstNumber;
  std::promise<std::uint64_t> secondNumber;
  LatestRequestThreads threads;  // goes first, joining what uses the rest
  threads.Start([&](std::uint64_t request, std::stop_token stop) {
    firstNumber.set_value(request);
    first.Work()(request, stop);
  });
  const std::uint64_t abandoned = firstNumber.get_future().get();
  EXPECT_TRUE(threads.IsBusy());

  threads.Start([&](std::uint64_t request, std::stop_token) { secondNumber.set_value(request); });
  ASSERT_EQ(first.seen.wait_for(10s), std::future_status::ready) << "never saw its stop";
  const std::uint64_t latest = secondNumber.get_future().get();
  EXPECT_TRUE(threads.IsBusy());

  // The abandoned result may still arrive after the latest one started.
  EXPECT_FALSE(threads.Accept(abandoned));
  EXPECT_TRUE(threads.IsBusy());
  EXPECT_TRUE(threads.Accept(latest));
  EXPECT_FALSE(threads.IsBusy());
}

TEST(LatestRequestThreadsTest, ACancelledRequestIsStoppedAndNeverAccepted) {
  UntilStopped work;
  std::promise<std::uint64_t> number;
  LatestRequestThreads threads;
  threads.Start([&](std::uint64_t request, std::stop_token stop) {
    number.set_value(request);
    work.Work()(request, stop);
  });
  const std::uint64_t request = number.get_future().get();
  threads.Cancel();
  EXPECT_FALSE(threads.IsBusy());
  ASSERT_EQ(work.seen.wait_for(10s), std::future_status::ready) << "never saw its stop";
  EXPECT_FALSE(threads.Accept(request));
}

TEST(LatestRequestThreadsTest, NoWorkOutlivesTheHelper) {
  constexpr int kRequests = 3;
  std::atomic<int> ended = 0;
  {
    LatestRequestThreads threads;
    for (int i = 0; i < kRequests; ++i) {
      threads.Start([&ended](std::uint64_t, std::stop_token stop) {
        while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
        // Still running when the helper goes: it must wait for this.
        std::this_thread::sleep_for(50ms);
        ++ended;
      });
    }
  }
  EXPECT_EQ(ended.load(), kRequests);
}

}  // namespace
}  // namespace tessellon
