// A scaled-down copy of a picture for the window's previews, decoded off the GUI
// thread by ResizePictureToSink (averaging, the picture streamed as it is read,
// a JPEG decoded at a fraction of its size when that still covers the copy),
// so any picture the program can publish shows, however long, in little memory.
//
// Each Decode starts a worker thread of its own and abandons the one before: an
// abandoned worker stops at its next row and its result is never delivered, so
// only the copy of the latest request arrives, through Decoded on the GUI
// thread. The object is created, used and destroyed on the GUI thread; its
// destructor stops and joins every worker.

#ifndef TESSELLON_WINDOW_PREVIEW_DECODER_H_
#define TESSELLON_WINDOW_PREVIEW_DECODER_H_

#include <QImage>
#include <QObject>
#include <cstdint>
#include <memory>

#include "codec/text.h"
#include "window/latest_request_threads.h"

namespace tessellon {

class PreviewDecoder : public QObject {
  Q_OBJECT

 public:
  explicit PreviewDecoder(QObject* parent = nullptr);
  ~PreviewDecoder() override;

  PreviewDecoder(const PreviewDecoder&) = delete;
  PreviewDecoder& operator=(const PreviewDecoder&) = delete;

  // Starts decoding `picture` (an encoded file's bytes, shared with the
  // caller, never copied) scaled to width x height; Decoded follows once it is
  // ready. A request still running is abandoned.
  void Decode(std::shared_ptr<const Bytes> picture, int width, int height);
  // Abandons the request running, if any: nothing more is delivered.
  void Cancel();

  // True from a Decode until its result has been delivered or it was abandoned.
  bool IsBusy() const { return threads_.IsBusy(); }
  // Runs the GUI thread's events until the latest request is delivered, or
  // `timeoutMs` has passed; false on the time-out. For tests and callers that
  // must see the copy before going on.
  bool WaitUntilDone(int timeoutMs = 60000);

 signals:
  // The copy of the latest request: width x height pixels, or a null image when
  // the picture could not be decoded.
  void Decoded(const QImage& image);
  // The latest request found the picture's data cut short or corrupt, which a
  // drop cannot see from the header alone. Follows its Decoded.
  void FoundDamage();

 private:
  void Deliver(std::uint64_t request, const QImage& image, bool damaged);

  LatestRequestThreads threads_;
};

}  // namespace tessellon

#endif  // TESSELLON_WINDOW_PREVIEW_DECODER_H_
