#include "imaging/picture_slicing.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

#include "codec/encoding.h"
#include "engine/worker_pool.h"
#include "imaging/image_object.h"
#include "imaging/picture_codecs.h"
#include "imaging/picture_row_reader.h"
#include "imaging/png_coding_choice.h"
#include "imaging/png_encoder.h"
#include "platform/file_io.h"
#include "platform/utf8_path.h"

namespace tessellon {

namespace {

// Text longer than this names no file, and a named file larger than this is not
// read.
constexpr std::size_t kMaxNameBytes = 4096;
constexpr std::uintmax_t kMaxNamedFileBytes = std::uintmax_t{1} << 31;

// The pixels CheckPictureDecodes reads at a time from a streamed picture.
constexpr int kCheckedPixels = 1 << 16;

// Bytes whose text (up to the first zero byte) names an existing file: that file's
// contents. Encoded pictures never name one, since their leading bytes are binary.
std::optional<Bytes> ReadNamedFile(const Bytes& bytes) {
  auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  if (end == bytes.begin() || static_cast<std::size_t>(end - bytes.begin()) > kMaxNameBytes) {
    return std::nullopt;
  }
  Text name(bytes.begin(), end);
  for (unsigned char c : name) {
    if (c < 0x20) return std::nullopt;
  }
  std::optional<std::string> utf8 = AnsiToUtf8Checked(name);
  if (!utf8) return std::nullopt;
  return ReadFile(PathFromUtf8(*utf8), kMaxNamedFileBytes);
}

}  // namespace

PictureSize MeasurePicture(const Bytes& picture) {
  std::optional<Bytes> named = ReadNamedFile(picture);
  const Bytes& bytes = named ? *named : picture;
  int width = 0, height = 0;
  PictureSize size;
  size.failure = DecodeFailure::kNotAPicture;
  if (!ReadPictureSize(bytes.data(), bytes.size(), width, height, &size.failure)) return size;
  return PictureSize{width, height, DecodeFailure::kNone};
}

DecodeFailure CheckPictureDecodes(const Bytes& picture) {
  DecodeFailure why = DecodeFailure::kNotAPicture;
  // A JPEG has a check of its own, quicker than decoding its rows exactly.
  if (SniffPictureFormat(picture.data(), picture.size()) == PictureFormat::kJpeg) {
    return CheckJpegDecodes(picture.data(), picture.size(), &why) ? DecodeFailure::kNone : why;
  }
  PictureRowReader rows;
  if (!rows.Open(picture.data(), picture.size(), &why)) return why;
  // Not streamed: decoded whole by now.
  if (!rows.Streams()) return DecodeFailure::kNone;
  // Streamed: every row read, a few at a time, into memory of a few rows.
  const int width = rows.Width();
  const int step = std::clamp(kCheckedPixels / width, 1, rows.Height());
  std::vector<std::uint32_t> band(static_cast<std::size_t>(width) * static_cast<std::size_t>(step));
  for (int y = 0; y < rows.Height(); y += step) {
    if (!rows.Read(band.data(), std::min(step, rows.Height() - y), &why)) return why;
  }
  return DecodeFailure::kNone;
}

std::int32_t MeasurePictureWidth(const Bytes& picture) { return MeasurePicture(picture).width; }

std::int32_t MeasurePictureHeight(const Bytes& picture) { return MeasurePicture(picture).height; }

namespace {

// Where the strips' pixels come from. Stacked rows: the picture's rows read as
// the strips need them (PictureRowReader, which streams what it can and holds
// the rest whole), so that a streamed picture never takes more memory than the
// strips in flight. Side-by-side columns: the whole decoded picture, since
// every column strip takes a part of every row; reading the file once per
// strip instead would cost a decoding per strip.
struct StripSource {
  ImageObject whole;
  PictureRowReader rows;
  bool byRows = false;
  DecodeFailure failure = DecodeFailure::kNone;
  int width = 0;
  int height = 0;

  // `why` says why the picture does not decode.
  bool Open(const Bytes& picture, int direction, DecodeFailure& why) {
    byRows = direction == kSliceRows;
    if (byRows) {
      if (!rows.Open(picture.data(), picture.size(), &why)) return false;
      width = rows.Width();
      height = rows.Height();
      return true;
    }
    if (!whole.LoadFromBytes(picture, &why)) return false;
    why = DecodeFailure::kNone;
    width = whole.Width();
    height = whole.Height();
    return true;
  }

  // The pixels of `rect` into `strip`, whose pixels are used again when it
  // has the rectangle's size already (a fresh allocation of every strip would
  // cost more in the system's page faults than the copy itself); strips are
  // asked for in order. A damaged stream leaves its reason in `failure`.
  bool Take(const StripRect& rect, ImageObject& strip) {
    // Every pixel of the strip is written below: it needs no clearing.
    if (strip.Width() != rect.width || strip.Height() != rect.height) {
      ArgbPixels pixels;
      strip.Clear();
      if (!AllocateArgb(pixels, rect.width, rect.height)) return false;
      strip.Adopt(std::move(pixels));
    }
    if (byRows) return rows.Read(strip.MutablePixels(), rect.height, &failure);
    whole.DrawTo(strip, 0, 0, rect.x, rect.y, rect.width, rect.height);
    return true;
  }
};

// Encodes strips in the chosen format, and the sample strip once more as PNG.
// Encode is called from several threads at once; only the sample's own call
// writes `sample`, which is read once the encoders have ended.
struct StripEncoder {
  StripFormat format;
  int sampleIndex = -1;
  StripSample* sample = nullptr;
  // The strips of a picture share their PNG codings' trials (the first strip's).
  mutable PngCodingMemo pngCodings;

  StripEncoder(const StripFormat& chosen, std::size_t count, StripSample* measured)
      : format(chosen) {
    if (measured != nullptr) *measured = StripSample();
    if (measured != nullptr && format.encoding != StripEncoding::kPng && count > 0) {
      sampleIndex = static_cast<int>(count / 2);
      sample = measured;
    }
  }

  Bytes Encode(int index, const ImageObject& strip) const {
    // The sample's PNG comes first: lossy WebP may change the colour under
    // fully transparent pixels of the strip it encodes.
    const bool sampled = index == sampleIndex;
    const std::size_t pngBytes = sampled ? EncodePng(strip.Pixels()).size() : 0;
    // The first strip is the reference of the others' PNG codings; they wait
    // for it, so it is closed whatever came of its encoding.
    const bool reference = index == 0;
    Bytes encoded = EncodeStrip(strip.Pixels(), format, {&pngCodings, reference});
    if (reference) pngCodings.Close();
    if (sampled && !encoded.empty()) {
      sample->index = index;
      sample->bytes = static_cast<std::int64_t>(encoded.size());
      sample->pngBytes = static_cast<std::int64_t>(pngBytes);
    }
    return encoded;
  }
};

// Makes and encodes the strips one after the other on this thread.
bool EncodeInOrder(StripSource& source, const std::vector<StripRect>& layout,
                   const StripEncoder& encoder, const StripSink& sink) {
  ImageObject strip;
  for (std::size_t i = 0; i < layout.size(); ++i) {
    if (!source.Take(layout[i], strip)) return false;
    Bytes encoded = encoder.Encode(static_cast<int>(i), strip);
    if (encoded.empty() || !sink(static_cast<int>(i), std::move(encoded))) return false;
  }
  return true;
}

// Makes and encodes the strips on `encoders` threads of a pool, each thread
// taking the next strip whenever it is free: it reads the strip's rows from
// the source (one thread at a time, in layout order) and encodes them while
// another thread reads the next strip's. So no more strips are held than there
// are threads, however many strips there are, and the reading runs beside the
// encoding. A failure or a stop anywhere stops the pool, which ends the
// making and the encoding alike.
bool EncodeOnThreads(StripSource& source, const std::vector<StripRect>& layout, int encoders,
                     const StripEncoder& encoder, const StripSink& sink) {
  std::mutex reading;    // the source, `next` and `made`
  std::size_t next = 0;  // the next strip to make
  bool made = true;      // every strip taken was made
  WorkerPool pool;
  auto work = [&](int, std::stop_token stop) {
    ImageObject strip;  // its pixels serve each strip this thread makes
    for (;;) {
      int index = 0;
      {
        std::lock_guard<std::mutex> lock(reading);
        if (stop.stop_requested() || next == layout.size()) return;
        index = static_cast<int>(next++);
        if (!source.Take(layout[static_cast<std::size_t>(index)], strip)) {
          made = false;
          pool.RequestStop();
          return;
        }
      }
      Bytes encoded = encoder.Encode(index, strip);
      // After a failure or a stop elsewhere, the strip is dropped unseen.
      if (encoded.empty() || stop.stop_requested() || !sink(index, std::move(encoded))) {
        pool.RequestStop();
        return;
      }
    }
  };
  // Fewer threads than asked for share the work. Not even one: no strip has
  // been taken yet, so work through them here.
  if (pool.Start(encoders, work) == 0) return EncodeInOrder(source, layout, encoder, sink);
  pool.Wait();
  std::lock_guard<std::mutex> lock(reading);
  return made && !pool.StopRequested();
}

// Cuts an opened source along a layout already checked against its size.
bool SliceSource(StripSource& source, const std::vector<StripRect>& layout, int threads,
                 const StripEncoder& encoder, const StripSink& sink) {
  const int count = static_cast<int>(layout.size());
  int encoders = threads > 0 ? threads : static_cast<int>(std::thread::hardware_concurrency());
  encoders = std::clamp(encoders, 1, std::min(count, 16));
  return encoders == 1 ? EncodeInOrder(source, layout, encoder, sink)
                       : EncodeOnThreads(source, layout, encoders, encoder, sink);
}

// Collects the strips into `strips`, in layout order, once every one is made.
bool SliceInto(StripSource& source, const std::vector<StripRect>& layout, int threads,
               const StripEncoder& encoder, std::vector<Bytes>& strips) {
  std::vector<Bytes> result(layout.size());
  // Each index comes once, so the encoders never write the same element.
  StripSink keep = [&result](int index, Bytes&& strip) {
    result[static_cast<std::size_t>(index)] = std::move(strip);
    return true;
  };
  if (!SliceSource(source, layout, threads, encoder, keep)) return false;
  strips = std::move(result);
  return true;
}

}  // namespace

bool SlicePicture(const Bytes& picture, std::vector<Bytes>& strips,
                  const std::vector<StripRect>& layout, int direction, int threads,
                  DecodeFailure* why, const StripFormat& format, StripSample* sample) {
  strips.clear();
  if (why != nullptr) *why = DecodeFailure::kNone;
  if (layout.empty() || (direction != kSliceColumns && direction != kSliceRows)) return false;
  StripSource source;
  if (!source.Open(picture, direction, source.failure)) return Fail(why, source.failure);
  if (!StripsTilePicture(layout, source.width, source.height, direction)) return false;
  if (SliceInto(source, layout, threads, StripEncoder(format, layout.size(), sample), strips)) {
    return true;
  }
  return Fail(why, source.failure);
}

bool SlicePictureTo(const Bytes& picture, const std::vector<StripRect>& layout, int direction,
                    const StripSink& sink, int threads, DecodeFailure* why,
                    const StripFormat& format, StripSample* sample) {
  if (why != nullptr) *why = DecodeFailure::kNone;
  if (layout.empty() || !sink || (direction != kSliceColumns && direction != kSliceRows)) {
    return false;
  }
  StripSource source;
  if (!source.Open(picture, direction, source.failure)) return Fail(why, source.failure);
  if (!StripsTilePicture(layout, source.width, source.height, direction)) return false;
  if (SliceSource(source, layout, threads, StripEncoder(format, layout.size(), sample), sink)) {
    return true;
  }
  return Fail(why, source.failure);
}

bool SliceReadsRowsAsItGoes(const Bytes& picture, int direction) {
  return direction == kSliceRows && PictureRowsStream(picture.data(), picture.size());
}

bool SlicePicture(const Bytes& picture, std::vector<Bytes>& strips, int count, int direction,
                  int threads, DecodeFailure* why, const StripFormat& format) {
  strips.clear();
  if (why != nullptr) *why = DecodeFailure::kNone;
  if (count < 2 || (direction != kSliceColumns && direction != kSliceRows)) return false;
  StripSource source;
  if (!source.Open(picture, direction, source.failure)) return Fail(why, source.failure);
  const std::vector<StripRect> layout = StripLayout(source.width, source.height, count, direction);
  if (layout.empty()) return false;
  if (SliceInto(source, layout, threads, StripEncoder(format, layout.size(), nullptr), strips)) {
    return true;
  }
  return Fail(why, source.failure);
}

}  // namespace tessellon
