// LatestRequestThreads: background work of which only the latest request
// counts, for the window's helpers that work off the GUI thread
// (PreviewDecoder, CutProfileWorker).
//
// Each Start runs its work on a one-worker WorkerPool (engine/) of its own and
// abandons the request before it: the abandoned work sees a stop requested on
// its std::stop_token and should end early where it can; its result must not
// be delivered. The owner posts a result to the GUI thread with the request's
// number and delivers it only when Accept says it is still the latest. Pools
// whose work has ended are joined at the next Start or Accept, the rest by
// StopAndJoin or the destructor, so no worker outlives the object.
//
// Every member is called on the owner's thread (the GUI thread); the work
// runs on its own thread and touches nothing of this object.

#ifndef TESSELLON_WINDOW_LATEST_REQUEST_THREADS_H_
#define TESSELLON_WINDOW_LATEST_REQUEST_THREADS_H_

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <stop_token>
#include <vector>

#include "engine/worker_pool.h"

namespace tessellon {

class LatestRequestThreads {
 public:
  // The work of one request: its number (to post the result with) and the
  // token on which a stop is requested once the request is abandoned.
  using Work = std::function<void(std::uint64_t request, std::stop_token stop)>;

  LatestRequestThreads() = default;
  ~LatestRequestThreads() { StopAndJoin(); }

  LatestRequestThreads(const LatestRequestThreads&) = delete;
  LatestRequestThreads& operator=(const LatestRequestThreads&) = delete;

  // Abandons the request running, if any, and starts `work` as the latest.
  void Start(Work work);
  // Abandons the request running, if any: nothing more is to be delivered.
  void Cancel();
  // True when `request`'s result is to be delivered: it is the latest and
  // was not abandoned. The request is then no longer running.
  bool Accept(std::uint64_t request);
  // True from a Start until its result was accepted or it was abandoned.
  bool IsBusy() const { return busy_; }
  // Abandons every request and waits for every worker to end. The owner's
  // destructor calls it first, so that no worker outlives the object it
  // posts to.
  void StopAndJoin();

 private:
  struct Running {
    std::unique_ptr<WorkerPool> pool;
    // Ready once the work has ended, so joining its worker hardly waits.
    std::future<void> ended;
  };
  void JoinEnded();

  std::vector<Running> running_;
  std::uint64_t latest_ = 0;
  bool busy_ = false;
};

}  // namespace tessellon

#endif  // TESSELLON_WINDOW_LATEST_REQUEST_THREADS_H_
