// BoundedQueue: items handed from producer threads to consumer threads in the
// order they were pushed, with at most `capacity` of them waiting at a time, so
// that a producer faster than its consumers is held back instead of filling
// memory.
//
// Ending: Close() says no more items will come; consumers still take what is
// waiting, then their Pop gives nothing. A stop (the std::stop_token a Push or
// Pop is given) abandons the work: every Push and Pop waiting with that token
// returns at once, and any later one with it returns without waiting, whatever
// is still queued (it is dropped with the queue).
//
// Threads: every operation may be called from any thread at once. The places
// for `capacity` items are made once, by the constructor (which may throw
// std::bad_alloc); after that nothing throws but what moving a T throws.

#ifndef TESSELLON_ENGINE_BOUNDED_QUEUE_H_
#define TESSELLON_ENGINE_BOUNDED_QUEUE_H_

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace tessellon {

template <typename T>
class BoundedQueue {
 public:
  // A queue holding at most `capacity` waiting items (at least 1).
  explicit BoundedQueue(std::size_t capacity) : places_(std::max<std::size_t>(capacity, 1)) {}

  BoundedQueue(const BoundedQueue&) = delete;
  BoundedQueue& operator=(const BoundedQueue&) = delete;

  // Waits for room and queues `item`. Returns true once it is queued; false,
  // with `item` dropped, when the queue was closed or `stop` was requested
  // before there was room.
  bool Push(T item, std::stop_token stop = {}) {
    std::unique_lock<std::mutex> lock(mutex_);
    const bool room = changed_.wait(lock, stop, [&] { return closed_ || count_ < places_.size(); });
    if (!room || closed_ || stop.stop_requested()) return false;
    places_[(first_ + count_) % places_.size()].emplace(std::move(item));
    ++count_;
    changed_.notify_all();
    return true;
  }

  // Waits for an item and takes the oldest. Returns nothing once the queue is
  // closed and empty, or as soon as `stop` is requested (items still waiting
  // are left where they are).
  std::optional<T> Pop(std::stop_token stop = {}) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, stop, [&] { return closed_ || count_ > 0; });
    if (stop.stop_requested() || count_ == 0) return std::nullopt;
    T item = std::move(*places_[first_]);
    places_[first_].reset();
    first_ = (first_ + 1) % places_.size();
    --count_;
    changed_.notify_all();
    return std::optional<T>(std::move(item));
  }

  // No further item will be pushed: later pushes fail, and consumers end once
  // the items already queued are taken. Closing twice is harmless.
  void Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }

  // The items waiting now (for tests and statistics; it may change at once).
  std::size_t Size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable_any changed_;   // an item came, room was freed, or the queue closed
  std::vector<std::optional<T>> places_;  // a ring: count_ items from first_ on
  std::size_t first_ = 0;
  std::size_t count_ = 0;
  bool closed_ = false;
};

}  // namespace tessellon

#endif  // TESSELLON_ENGINE_BOUNDED_QUEUE_H_
