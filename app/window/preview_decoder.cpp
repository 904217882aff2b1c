#include "app/window/preview_decoder.h"

#include <QEventLoop>
#include <QTimer>
#include <utility>

#include "imaging/resize_pipeline.h"

namespace tessellon {
namespace {

// The resize's rows written straight into a QImage whose pixels are laid out as
// the rows come (blue, green, red). Stops at the next row once `stop` is set.
class QImageSink : public ResizeSink {
 public:
  explicit QImageSink(const std::atomic<bool>& stop) : stop_(stop) {}

  bool Start(int width, int height) override {
    image_ = QImage(width, height, QImage::Format_BGR888);
    return !image_.isNull();
  }
  std::uint8_t* Row(int y) override { return image_.scanLine(y); }
  bool RowDone(int) override { return !stop_.load(std::memory_order_relaxed); }
  bool Finish() override { return true; }
  ResizeFailure Failure() const override { return ResizeFailure::kNoMemory; }

  QImage Take() { return std::move(image_); }

 private:
  const std::atomic<bool>& stop_;
  QImage image_;
};

}  // namespace

PreviewDecoder::PreviewDecoder(QObject* parent) : QObject(parent) {}

PreviewDecoder::~PreviewDecoder() {
  for (Worker& worker : workers_) {
    worker.stop->store(true);
    worker.thread.join();
  }
}

void PreviewDecoder::Decode(Bytes picture, int width, int height) {
  Cancel();
  JoinFinished();
  const std::uint64_t request = ++latest_;
  busy_ = true;
  Worker worker{
      {}, std::make_shared<std::atomic<bool>>(false), std::make_shared<std::atomic<bool>>(false)};
  // The worker posts its result to this object, which joins every worker
  // before it goes, so the post never outlives it.
  worker.thread = std::thread([this, request, stop = worker.stop, finished = worker.finished,
                               picture = std::move(picture), width, height] {
    QImageSink sink(*stop);
    QImage image;
    if (ResizePictureToSink(picture, width, height, kResizeAverage, sink)) image = sink.Take();
    if (!stop->load()) {
      QMetaObject::invokeMethod(
          this, [this, request, image] { Deliver(request, image); }, Qt::QueuedConnection);
    }
    finished->store(true);
  });
  workers_.push_back(std::move(worker));
}

void PreviewDecoder::Cancel() {
  for (Worker& worker : workers_) worker.stop->store(true);
  ++latest_;
  busy_ = false;
}

bool PreviewDecoder::WaitUntilDone(int timeoutMs) {
  if (!busy_) return true;
  QEventLoop loop;
  connect(this, &PreviewDecoder::Decoded, &loop, &QEventLoop::quit);
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
  return !busy_;
}

void PreviewDecoder::JoinFinished() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->finished->load()) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

void PreviewDecoder::Deliver(std::uint64_t request, const QImage& image) {
  JoinFinished();
  if (request != latest_) return;
  busy_ = false;
  emit Decoded(image);
}

}  // namespace tessellon
