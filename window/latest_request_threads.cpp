#include "window/latest_request_threads.h"

#include <chrono>
#include <utility>

namespace tessellon {

void LatestRequestThreads::Start(Work work) {
  Cancel();
  JoinEnded();
  const std::uint64_t request = ++latest_;
  busy_ = true;
  auto ended = std::make_shared<std::promise<void>>();
  Running running;
  running.ended = ended->get_future();
  running.pool = std::make_unique<WorkerPool>();
  const int started =
      running.pool->Start(1, [work = std::move(work), request, ended](int, std::stop_token stop) {
        work(request, std::move(stop));
        ended->set_value();
      });
  // Without a thread the request cannot run: it stays the latest and busy, as
  // work that never ends would, and a later Start replaces it.
  if (started == 0) return;
  running_.push_back(std::move(running));
}

void LatestRequestThreads::Cancel() {
  for (Running& r : running_) r.pool->RequestStop();
  ++latest_;
  busy_ = false;
}

bool LatestRequestThreads::Accept(std::uint64_t request) {
  JoinEnded();
  // A request abandoned after its work posted the result.
  if (request != latest_) return false;
  busy_ = false;
  return true;
}

void LatestRequestThreads::StopAndJoin() {
  Cancel();
  // Each pool joins its worker as it goes.
  running_.clear();
}

void LatestRequestThreads::JoinEnded() {
  std::erase_if(running_, [](const Running& r) {
    return r.ended.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  });
}

}  // namespace tessellon
