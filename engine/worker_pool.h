// WorkerPool: a few threads running one job function each, with one stop for
// all of them. The background work of the programs (encoders, upload workers,
// readers ahead of a consumer) runs on pools like this, handing data through a
// BoundedQueue or an OrderedQueue.
//
// Stopping: the pool owns a std::stop_source; every job is given its token and
// ends soon after a stop is requested (queues waited on with that token return
// at once). A pool made with an outer token stops when that one does, so a
// caller's stop reaches every worker.
//
// Threads: Start, Wait and the destructor are called by the thread that owns
// the pool, never by one of its workers; RequestStop, StopRequested and Token
// from any thread. A job must not let an exception out (no exception leaves a
// module): one that does ends the program, as with std::thread.

#ifndef TESSELLON_ENGINE_WORKER_POOL_H_
#define TESSELLON_ENGINE_WORKER_POOL_H_

#include <functional>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace tessellon {

class WorkerPool {
 public:
  // What a worker runs: its number among those one Start call made (0, 1, ...)
  // and the pool's stop token.
  using Job = std::function<void(int worker, std::stop_token stop)>;

  // A pool with no worker yet, stopped when `outer` is (never without one).
  explicit WorkerPool(std::stop_token outer = {});

  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Requests a stop and waits for every worker to end, as std::jthread does.
  ~WorkerPool();

  // Starts `count` workers running `job`, numbered 0 to count - 1. Returns how
  // many started: fewer than `count` (maybe 0) when the system gives no more
  // threads; those that started are running and the caller decides whether
  // they are enough. Start may be called several times with different jobs.
  int Start(int count, const Job& job);

  // Waits until every worker started so far has ended. Does not ask them to
  // stop: they end when their job returns.
  void Wait();

  // Asks every worker to stop. Harmless when already asked.
  void RequestStop() { source_.request_stop(); }
  bool StopRequested() const { return source_.stop_requested(); }
  std::stop_token Token() const { return source_.get_token(); }

 private:
  // Carries the outer token's stop over to the pool's own.
  struct Forward {
    std::stop_source* source;
    void operator()() const { source->request_stop(); }
  };

  std::stop_source source_;
  std::optional<std::stop_callback<Forward>> outer_;
  std::vector<std::thread> threads_;
};

}  // namespace tessellon

#endif  // TESSELLON_ENGINE_WORKER_POOL_H_
