/*
 * Hands each read to LatestRequestThreads, which numbers the requests. The worker reads the
 * picture and posts Deliver to this object's thread. There, Accept drops the result of any request
 * but the latest before Read is emitted.
 */
#include "window/page_picture_reader.h"

#include <utility>

#include "window/wait_for_delivery.h"

namespace tessellon {

PagePictureReader::PagePictureReader(QObject* parent) : QObject(parent) {}

PagePictureReader::~PagePictureReader() { threads_.StopAndJoin(); }

void PagePictureReader::Start(PageRecord record) {
  // The record is shared between the worker, the queued call and the signal.
  auto page = std::make_shared<const PageRecord>(std::move(record));
  // The work posts to this object, which joins every thread before it goes.
  threads_.Start([this, page](std::uint64_t request, std::stop_token stop) {
    auto picture = std::make_shared<const PagePicture>(ReadPagePicture(*page, stop));
    // A read stopped by a later Start or by the destructor posts nothing.
    if (stop.stop_requested()) return;
    QMetaObject::invokeMethod(
        this, [this, request, page, picture] { Deliver(request, page, picture); },
        Qt::QueuedConnection);
  });
}

bool PagePictureReader::WaitUntilDone(int timeoutMs) {
  return WaitForDelivery(this, &PagePictureReader::Read, timeoutMs);
}

void PagePictureReader::Deliver(std::uint64_t request, std::shared_ptr<const PageRecord> page,
                                std::shared_ptr<const PagePicture> picture) {
  // The result of a superseded request is discarded without a signal.
  if (!threads_.Accept(request)) return;
  emit Read(std::move(page), std::move(picture));
}

}  // namespace tessellon
