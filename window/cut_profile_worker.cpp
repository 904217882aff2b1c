#include "window/cut_profile_worker.h"

#include <stop_token>
#include <utility>

#include "window/wait_for_delivery.h"

namespace tessellon {

CutProfileWorker::CutProfileWorker(QObject* parent) : QObject(parent) {}

CutProfileWorker::~CutProfileWorker() { threads_.StopAndJoin(); }

void CutProfileWorker::Compute(std::shared_ptr<const Bytes> picture) {
  // The work posts its result to this object, which joins every thread before
  // it goes, so the post never outlives it.
  threads_.Start([this, picture = std::move(picture)](std::uint64_t request, std::stop_token stop) {
    auto profile = std::make_shared<CutProfile>();
    ComputeCutProfile(*picture, *profile);
    if (stop.stop_requested()) return;
    QMetaObject::invokeMethod(
        this,
        [this, request, profile = std::shared_ptr<const CutProfile>(std::move(profile))] {
          Deliver(request, profile);
        },
        Qt::QueuedConnection);
  });
}

void CutProfileWorker::Cancel() { threads_.Cancel(); }

bool CutProfileWorker::WaitUntilDone(int timeoutMs) {
  return WaitForDelivery(this, &CutProfileWorker::Computed, timeoutMs);
}

void CutProfileWorker::Deliver(std::uint64_t request, std::shared_ptr<const CutProfile> profile) {
  if (threads_.Accept(request)) emit Computed(std::move(profile));
}

}  // namespace tessellon
