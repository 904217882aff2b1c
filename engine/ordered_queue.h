// OrderedQueue: numbered results handed from the threads that make them to the
// threads that use them, with a bound on how many are held in memory at once.
//
// Producers push items numbered 0, 1, 2, ... (each number once, in any order,
// as they finish). An item is held from its Push until the consumer that took
// it calls Release, so the bound covers items being used as well as items
// waiting. Consumers take items either as they come (the lowest number ready)
// or, in order, strictly by number: Pop then waits for the next number however
// many later ones are ready. In order, a producer whose item is not the next
// one leaves the last place free, so the next item always finds room and the
// consumers never wait for an item that waits for room (no deadlock, whatever
// order the items finish in).
//
// Ending: Close() says no more items will come; consumers take what is ready
// (in order: up to the first number missing), then Pop gives nothing. A stop
// (the std::stop_token a Push or Pop is given) abandons the work: Push and Pop
// waiting with it return at once, later ones without waiting.
//
// Threads: every operation may be called from any thread at once. Nothing here
// throws but what moving a T or allocating its place throws (std::bad_alloc).

#ifndef TESSELLON_ENGINE_ORDERED_QUEUE_H_
#define TESSELLON_ENGINE_ORDERED_QUEUE_H_

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <utility>

namespace tessellon {

template <typename T>
class OrderedQueue {
 public:
  // A queue holding at most `capacity` items (at least 1); consumers take them
  // strictly by number with `inOrder`, as they come otherwise.
  OrderedQueue(int capacity, bool inOrder) : capacity_(std::max(capacity, 1)), inOrder_(inOrder) {}

  OrderedQueue(const OrderedQueue&) = delete;
  OrderedQueue& operator=(const OrderedQueue&) = delete;

  // Waits for room and adds item number `index` (not pushed before). Returns
  // true once it is held; false, with `item` dropped, when the queue was
  // closed or `stop` was requested first.
  bool Push(int index, T item, std::stop_token stop = {}) {
    std::unique_lock<std::mutex> lock(mutex_);
    const bool room = changed_.wait(lock, stop, [&] {
      return closed_ ||
             (held_ < capacity_ && (!inOrder_ || index == nextPushed_ || held_ + 1 < capacity_));
    });
    if (!room || closed_ || stop.stop_requested()) return false;
    ready_.emplace(index, std::move(item));
    if (index == nextPushed_) {
      ++nextPushed_;
      while (!early_.empty() && *early_.begin() == nextPushed_) {
        early_.erase(early_.begin());
        ++nextPushed_;
      }
    } else {
      early_.insert(index);
    }
    ++held_;
    changed_.notify_all();
    return true;
  }

  // Waits for the next item (in order: the next number; otherwise the lowest
  // number ready) and takes it, with its number. The caller holds it until it
  // calls Release. Returns nothing once the queue is closed and that item is
  // not there, or as soon as `stop` is requested.
  std::optional<std::pair<int, T>> Pop(std::stop_token stop = {}) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, stop, [&] { return closed_ || Next() != ready_.end(); });
    auto next = Next();
    if (stop.stop_requested() || next == ready_.end()) return std::nullopt;
    std::optional<std::pair<int, T>> item(std::in_place, next->first, std::move(next->second));
    ready_.erase(next);
    ++nextPopped_;
    return item;
  }

  // The caller is done with an item it took: its place is free again.
  // Requires one call per item taken.
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    --held_;
    changed_.notify_all();
  }

  // No further item will be pushed: later pushes fail, and consumers end once
  // the items ready are taken. Closing twice is harmless.
  void Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }

 private:
  typename std::map<int, T>::iterator Next() {
    return inOrder_ ? ready_.find(nextPopped_) : ready_.begin();
  }

  const int capacity_;
  const bool inOrder_;
  std::mutex mutex_;
  std::condition_variable_any changed_;  // an item came, a place was freed, or the queue closed
  std::map<int, T> ready_;               // pushed, not yet taken
  std::set<int> early_;                  // pushed ahead of nextPushed_
  int nextPushed_ = 0;                   // the lowest number not yet pushed
  int nextPopped_ = 0;                   // in order: the number consumers take next
  int held_ = 0;                         // pushed and not yet released
  bool closed_ = false;
};

}  // namespace tessellon

#endif  // TESSELLON_ENGINE_ORDERED_QUEUE_H_
