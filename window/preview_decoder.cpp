#include "window/preview_decoder.h"

#include <stop_token>
#include <utility>

#include "imaging/resize_pipeline.h"
#include "window/wait_for_delivery.h"

namespace tessellon {
namespace {

// The resize's rows written straight into a QImage whose pixels are laid out as
// the rows come (blue, green, red). Stops at the next row once a stop is
// requested on `stop`.
class QImageSink : public ResizeSink {
 public:
  explicit QImageSink(std::stop_token stop) : stop_(std::move(stop)) {}

  bool Start(int width, int height) override {
    image_ = QImage(width, height, QImage::Format_BGR888);
    return !image_.isNull();
  }
  std::uint8_t* Row(int y) override { return image_.scanLine(y); }
  bool RowDone(int) override { return !stop_.stop_requested(); }
  bool Finish() override { return true; }
  ResizeFailure Failure() const override { return ResizeFailure::kNoMemory; }

  QImage Take() { return std::move(image_); }

 private:
  std::stop_token stop_;
  QImage image_;
};

}  // namespace

PreviewDecoder::PreviewDecoder(QObject* parent) : QObject(parent) {}

PreviewDecoder::~PreviewDecoder() { threads_.StopAndJoin(); }

void PreviewDecoder::Decode(std::shared_ptr<const Bytes> picture, int width, int height) {
  // The work posts its result to this object, which joins every thread before
  // it goes, so the post never outlives it.
  threads_.Start([this, picture = std::move(picture), width, height](std::uint64_t request,
                                                                     std::stop_token stop) {
    QImageSink sink(stop);
    QImage image;
    ResizeFailure failure = ResizeFailure::kNotAPicture;
    // A preview is much smaller than most pictures: a JPEG is decoded at a
    // fraction of its size when that still covers it.
    const bool made =
        ResizePictureToSink(*picture, width, height, kResizeAverage, sink, &failure, true);
    if (made) image = sink.Take();
    const bool damaged = !made && failure == ResizeFailure::kDamaged;
    if (!stop.stop_requested()) {
      QMetaObject::invokeMethod(
          this, [this, request, image, damaged] { Deliver(request, image, damaged); },
          Qt::QueuedConnection);
    }
  });
}

void PreviewDecoder::Cancel() { threads_.Cancel(); }

bool PreviewDecoder::WaitUntilDone(int timeoutMs) {
  return WaitForDelivery(this, &PreviewDecoder::Decoded, timeoutMs);
}

void PreviewDecoder::Deliver(std::uint64_t request, const QImage& image, bool damaged) {
  if (!threads_.Accept(request)) return;
  emit Decoded(image);
  if (damaged) emit FoundDamage();
}

}  // namespace tessellon
