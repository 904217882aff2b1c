#include "window/latest_request_threads.h"

#include <chrono>
#include <utility>

namespace tessellon {

void LatestRequestThreads::Start(Work work) {
  Cancel();
  JoinEnded();
  const std::uint64_t request = ++latest_;
  busy_ = true;
  std::promise<void> ended;
  Running running;
  running.ended = ended.get_future();
  running.thread = std::jthread(
      [work = std::move(work), request, ended = std::move(ended)](std::stop_token stop) mutable {
        work(request, std::move(stop));
        ended.set_value_at_thread_exit();
      });
  running_.push_back(std::move(running));
}

void LatestRequestThreads::Cancel() {
  for (Running& r : running_) r.thread.request_stop();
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
  // Each std::jthread joins as it goes.
  running_.clear();
}

void LatestRequestThreads::JoinEnded() {
  std::erase_if(running_, [](const Running& r) {
    return r.ended.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  });
}

}  // namespace tessellon
