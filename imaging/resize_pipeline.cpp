#include "imaging/resize_pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "imaging/bmp_sinks.h"
#include "imaging/picture_limits.h"
#include "imaging/picture_rows.h"
#include "imaging/row_scaler.h"

namespace tessellon {

namespace {

// Source rows move from the decoder to the scaler in bands of about this many
// bytes, at most kMaxBandRows rows; kBands bands are in flight at once.
constexpr std::size_t kBandBytes = std::size_t{256} << 10;
constexpr int kMaxBandRows = 64;
constexpr int kBands = 4;

ResizeFailure FromDecodeFailure(DecodeFailure why) {
  if (why == DecodeFailure::kDamaged) return ResizeFailure::kDamaged;
  if (why == DecodeFailure::kNoMemory) return ResizeFailure::kNoMemory;
  return ResizeFailure::kNotAPicture;
}

// Bands of source rows handed from the decoding thread to the scaling one. The
// decoder fills band i in slot i % kBands once the scaler has let go of band
// i - kBands; the scaler takes band i once it is filled.
class BandQueue {
 public:
  // The decoder: waits for room for band `index`; false when the scaler stopped.
  bool WaitForRoom(std::size_t index) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return index < taken_ + kBands || stopped_; });
    return !stopped_;
  }
  void Filled() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++filled_;
    changed_.notify_all();
  }
  void Failed(DecodeFailure why) {
    std::lock_guard<std::mutex> lock(mutex_);
    failed_ = true;
    why_ = why;
    changed_.notify_all();
  }
  // The scaler: waits for band `index`; false, with the decoder's reason, when
  // it will not come.
  bool WaitForBand(std::size_t index, DecodeFailure& why) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return index < filled_ || failed_; });
    if (index < filled_) return true;
    why = why_;
    return false;
  }
  void Taken() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++taken_;
    changed_.notify_all();
  }
  void Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t filled_ = 0, taken_ = 0;
  bool failed_ = false, stopped_ = false;
  DecodeFailure why_ = DecodeFailure::kNone;
};

// Feeds `count` rows of `band` to the scaler; false when the sink stopped it.
bool ScaleBand(RowScaler& scaler, const std::uint32_t* band, int count, int width) {
  for (int i = 0; i < count; ++i) {
    if (!scaler.PushRow(band + static_cast<std::size_t>(i) * width)) return false;
  }
  return true;
}

// The rows read and scaled on this thread alone.
bool ResizeInOrder(PictureRows& rows, RowScaler& scaler, std::vector<std::uint32_t>& band,
                   int bandRows, ResizeSink& sink, ResizeFailure& failure) {
  for (int y = 0; y < rows.Height(); y += bandRows) {
    const int count = std::min(bandRows, rows.Height() - y);
    DecodeFailure why = DecodeFailure::kNone;
    if (!rows.Read(band.data(), count, &why)) {
      failure = FromDecodeFailure(why);
      return false;
    }
    if (!ScaleBand(scaler, band.data(), count, rows.Width())) {
      failure = sink.Failure();
      return false;
    }
  }
  return true;
}

// The rows decoded on a thread of their own while this thread scales them and
// hands the result to the sink. False with `started` false when the thread or
// its bands could not be had (nothing has been read then).
bool ResizeOnTwoThreads(PictureRows& rows, RowScaler& scaler, int bandRows, ResizeSink& sink,
                        ResizeFailure& failure, bool& started) {
  started = false;
  const std::size_t bandPixels =
      static_cast<std::size_t>(bandRows) * static_cast<std::size_t>(rows.Width());
  std::vector<std::vector<std::uint32_t>> slots(kBands);
  BandQueue queue;
  const int height = rows.Height();
  const std::size_t bands = static_cast<std::size_t>((height + bandRows - 1) / bandRows);
  std::thread decoder;
  try {
    for (auto& slot : slots) slot.resize(bandPixels);
    decoder = std::thread([&] {
      for (std::size_t i = 0; i < bands; ++i) {
        if (!queue.WaitForRoom(i)) return;
        const int count = std::min<int>(bandRows, height - static_cast<int>(i) * bandRows);
        DecodeFailure why = DecodeFailure::kNone;
        if (!rows.Read(slots[i % kBands].data(), count, &why)) {
          queue.Failed(why);
          return;
        }
        queue.Filled();
      }
    });
  } catch (...) {
    return false;
  }
  started = true;
  bool made = true;
  for (std::size_t i = 0; made && i < bands; ++i) {
    DecodeFailure why = DecodeFailure::kNone;
    if (!queue.WaitForBand(i, why)) {
      failure = FromDecodeFailure(why);
      made = false;
      break;
    }
    const int count = std::min<int>(bandRows, height - static_cast<int>(i) * bandRows);
    if (!ScaleBand(scaler, slots[i % kBands].data(), count, rows.Width())) {
      failure = sink.Failure();
      made = false;
    }
    queue.Taken();
  }
  if (!made) queue.Stop();
  decoder.join();
  return made;
}

}  // namespace

bool ResizePictureToSink(const Bytes& picture, std::int32_t newWidth, std::int32_t newHeight,
                         std::int32_t method, ResizeSink& sink, ResizeFailure* failure) {
  auto fail = [failure](ResizeFailure why) {
    if (failure != nullptr) *failure = why;
    return false;
  };
  if (!PictureSizeAllowed(newWidth, newHeight)) return fail(ResizeFailure::kBadSize);
  PictureRows rows;
  DecodeFailure why = DecodeFailure::kNotAPicture;
  if (!rows.Open(picture.data(), picture.size(), &why)) return fail(FromDecodeFailure(why));
  RowScaler scaler;
  const bool started = scaler.Start(
      rows.Width(), rows.Height(), newWidth, newHeight, method != kResizeNearest,
      [&sink](int y) { return sink.Row(y); }, [&sink](int y) { return sink.RowDone(y); });
  if (!started) return fail(ResizeFailure::kNoMemory);
  if (!sink.Start(newWidth, newHeight)) return fail(sink.Failure());

  const std::size_t rowBytes = static_cast<std::size_t>(rows.Width()) * 4;
  const int bandRows =
      static_cast<int>(std::clamp<std::size_t>(kBandBytes / rowBytes, 1, kMaxBandRows));
  ResizeFailure reason = ResizeFailure::kNoMemory;
  bool made = false;
  bool threaded = false;
  // A picture held whole gains nothing from a second thread, nor does one
  // that fits in the bands in flight.
  if (rows.Streams() && rows.Height() > bandRows * kBands) {
    made = ResizeOnTwoThreads(rows, scaler, bandRows, sink, reason, threaded);
  }
  if (!threaded) {
    std::vector<std::uint32_t> band;
    try {
      band.resize(static_cast<std::size_t>(bandRows) * static_cast<std::size_t>(rows.Width()));
    } catch (...) {
      return fail(ResizeFailure::kNoMemory);
    }
    made = ResizeInOrder(rows, scaler, band, bandRows, sink, reason);
  }
  if (!made) return fail(reason);
  if (!scaler.Finished() || !sink.Finish()) return fail(sink.Failure());
  return true;
}

bool ResizePictureToFile(const Bytes& picture, std::int32_t newWidth, std::int32_t newHeight,
                         std::int32_t method, const std::filesystem::path& path,
                         ResizeFailure* failure) {
  BmpFileSink sink(path);
  return ResizePictureToSink(picture, newWidth, newHeight, method, sink, failure);
}

std::optional<Bytes> ResizePictureChecked(const Bytes& picture, std::int32_t newWidth,
                                          std::int32_t newHeight, std::int32_t method,
                                          ResizeFailure* failure) {
  BmpBytesSink sink;
  if (!ResizePictureToSink(picture, newWidth, newHeight, method, sink, failure)) {
    return std::nullopt;
  }
  return sink.Take();
}

Bytes ResizePicture(const Bytes& picture, std::int32_t newWidth, std::int32_t newHeight,
                    std::int32_t method) {
  std::optional<Bytes> resized = ResizePictureChecked(picture, newWidth, newHeight, method);
  if (resized) return std::move(*resized);
  // The one black pixel.
  Bytes blackPixel = Bmp24Headers(1, 1);
  blackPixel.resize(blackPixel.size() + 4, 0);
  return blackPixel;
}

}  // namespace tessellon
