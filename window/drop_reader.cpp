#include "window/drop_reader.h"

#include <utility>

#include "window/wait_for_delivery.h"

namespace tessellon {

DropReader::DropReader(QObject* parent) : QObject(parent) {}

DropReader::~DropReader() { threads_.StopAndJoin(); }

void DropReader::Start(std::filesystem::path file, Reading reading) {
  file_ = std::move(file);
  // The work posts its outcome to this object, which joins every thread before
  // it goes, so the post never outlives it.
  threads_.Start([this, reading = std::move(reading)](std::uint64_t request, std::stop_token stop) {
    auto outcome = std::make_shared<DropOutcome>(reading(stop));
    if (stop.stop_requested()) return;
    QMetaObject::invokeMethod(
        this, [this, request, outcome] { Deliver(request, outcome); }, Qt::QueuedConnection);
  });
}

void DropReader::Cancel() {
  threads_.Cancel();
  file_.clear();
}

bool DropReader::WaitUntilDone(int timeoutMs) {
  return WaitForDelivery(this, &DropReader::Read, timeoutMs);
}

void DropReader::Deliver(std::uint64_t request, std::shared_ptr<DropOutcome> outcome) {
  if (!threads_.Accept(request)) return;
  file_.clear();
  emit Read(std::move(outcome));
}

}  // namespace tessellon
