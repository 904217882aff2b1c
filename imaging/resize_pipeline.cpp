#include "imaging/resize_pipeline.h"

#include <algorithm>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

#include "engine/bounded_queue.h"
#include "engine/worker_pool.h"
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

// A band of source rows on its way from the decoding thread to the scaling
// one: its pixels and how many rows they hold, or why they could not be read.
struct Band {
  std::vector<std::uint32_t> pixels;
  int rows = 0;
  bool read = false;
  DecodeFailure why = DecodeFailure::kNone;  // when not read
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
  const int height = rows.Height();
  const std::size_t bands = static_cast<std::size_t>((height + bandRows - 1) / bandRows);
  // kBands buffers go round: empty ones back to the decoder, filled ones on to
  // the scaler, so the decoder is never more than kBands bands ahead.
  std::optional<BoundedQueue<std::vector<std::uint32_t>>> empty;
  std::optional<BoundedQueue<Band>> filled;
  try {
    empty.emplace(kBands);
    filled.emplace(kBands);
    for (int i = 0; i < kBands; ++i) empty->Push(std::vector<std::uint32_t>(bandPixels));
  } catch (...) {
    return false;
  }
  // The decoder ends after the last band, after a band it could not read, or
  // when the scaler stops it.
  WorkerPool pool;
  auto decode = [&](int, std::stop_token stop) {
    for (std::size_t i = 0; i < bands; ++i) {
      std::optional<std::vector<std::uint32_t>> pixels = empty->Pop(stop);
      if (!pixels) return;
      Band band;
      band.pixels = std::move(*pixels);
      band.rows = std::min<int>(bandRows, height - static_cast<int>(i) * bandRows);
      band.read = rows.Read(band.pixels.data(), band.rows, &band.why);
      const bool read = band.read;
      if (!filled->Push(std::move(band), stop) || !read) return;
    }
  };
  if (pool.Start(1, decode) == 0) return false;
  started = true;
  bool made = true;
  for (std::size_t i = 0; made && i < bands; ++i) {
    std::optional<Band> band = filled->Pop();
    if (!band || !band->read) {
      failure = FromDecodeFailure(band ? band->why : DecodeFailure::kNotAPicture);
      made = false;
      break;
    }
    if (!ScaleBand(scaler, band->pixels.data(), band->rows, rows.Width())) {
      failure = sink.Failure();
      made = false;
    }
    empty->Push(std::move(band->pixels));  // always room: there are kBands buffers
  }
  if (!made) pool.RequestStop();
  pool.Wait();
  return made;
}

}  // namespace

bool ResizePictureToSink(const Bytes& picture, std::int32_t newWidth, std::int32_t newHeight,
                         std::int32_t method, ResizeSink& sink, ResizeFailure* failure,
                         bool reducedDecode) {
  auto fail = [failure](ResizeFailure why) {
    if (failure != nullptr) *failure = why;
    return false;
  };
  if (!PictureSizeAllowed(newWidth, newHeight)) return fail(ResizeFailure::kBadSize);
  PictureRows rows;
  DecodeFailure why = DecodeFailure::kNotAPicture;
  // Decoded at least twice the copy's size, so that each of its pixels still
  // averages several decoded ones rather than one or two.
  const bool opened =
      reducedDecode ? rows.Open(picture.data(), picture.size(), &why, 2 * newWidth, 2 * newHeight)
                    : rows.Open(picture.data(), picture.size(), &why);
  if (!opened) return fail(FromDecodeFailure(why));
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
