#include "window/latest_request_threads.h"

#include <utility>

namespace tessellon {

void LatestRequestThreads::Start(Work work) {
  Cancel();
  JoinFinished();
  const std::uint64_t request = ++latest_;
  busy_ = true;
  Worker worker{
      {}, std::make_shared<std::atomic<bool>>(false), std::make_shared<std::atomic<bool>>(false)};
  worker.thread = std::thread(
      [work = std::move(work), request, stop = worker.stop, finished = worker.finished] {
        work(request, *stop);
        finished->store(true);
      });
  workers_.push_back(std::move(worker));
}

void LatestRequestThreads::Cancel() {
  for (Worker& worker : workers_) worker.stop->store(true);
  ++latest_;
  busy_ = false;
}

bool LatestRequestThreads::Accept(std::uint64_t request) {
  JoinFinished();
  // A request abandoned after its work posted the result.
  if (request != latest_) return false;
  busy_ = false;
  return true;
}

void LatestRequestThreads::StopAndJoin() {
  Cancel();
  for (Worker& worker : workers_) worker.thread.join();
  workers_.clear();
}

void LatestRequestThreads::JoinFinished() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->finished->load()) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace tessellon
