#include "app/window/cut_profile_worker.h"

#include <QEventLoop>
#include <QTimer>
#include <utility>

namespace tessellon {

CutProfileWorker::CutProfileWorker(QObject* parent) : QObject(parent) {}

CutProfileWorker::~CutProfileWorker() {
  Cancel();
  for (Worker& worker : workers_) worker.thread.join();
}

void CutProfileWorker::Compute(Bytes picture) {
  JoinFinished();
  const std::uint64_t request = ++*latest_;
  busy_ = true;
  Worker worker{{}, std::make_shared<std::atomic<bool>>(false)};
  // The worker posts its result to this object, which joins every worker
  // before it goes, so the post never outlives it.
  worker.thread = std::thread(
      [this, request, latest = latest_, finished = worker.finished, picture = std::move(picture)] {
        auto profile = std::make_shared<CutProfile>();
        ComputeCutProfile(picture, *profile);
        if (latest->load() == request) {
          QMetaObject::invokeMethod(
              this,
              [this, request, profile = std::shared_ptr<const CutProfile>(std::move(profile))] {
                Deliver(request, profile);
              },
              Qt::QueuedConnection);
        }
        finished->store(true);
      });
  workers_.push_back(std::move(worker));
}

void CutProfileWorker::Cancel() {
  ++*latest_;
  busy_ = false;
}

bool CutProfileWorker::WaitUntilDone(int timeoutMs) {
  if (!busy_) return true;
  QEventLoop loop;
  connect(this, &CutProfileWorker::Computed, &loop, &QEventLoop::quit);
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
  return !busy_;
}

void CutProfileWorker::JoinFinished() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->finished->load()) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

void CutProfileWorker::Deliver(std::uint64_t request, std::shared_ptr<const CutProfile> profile) {
  JoinFinished();
  // A request abandoned after its worker posted the result.
  if (request != latest_->load()) return;
  busy_ = false;
  emit Computed(std::move(profile));
}

}  // namespace tessellon
