#include "engine/worker_pool.h"

#include <new>
#include <system_error>

namespace tessellon {

WorkerPool::WorkerPool(std::stop_token outer) {
  if (outer.stop_possible()) outer_.emplace(outer, Forward{&source_});
}

WorkerPool::~WorkerPool() {
  RequestStop();
  Wait();
  // The outer token's callback goes before the source it writes to.
  outer_.reset();
}

int WorkerPool::Start(int count, const Job& job) {
  int started = 0;
  for (int w = 0; w < count; ++w) {
    try {
      threads_.reserve(threads_.size() + 1);
      threads_.emplace_back(job, w, source_.get_token());
    } catch (const std::system_error&) {
      break;  // no more threads to be had
    } catch (const std::bad_alloc&) {
      break;
    }
    ++started;
  }
  return started;
}

void WorkerPool::Wait() {
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
  threads_.clear();
}

}  // namespace tessellon
