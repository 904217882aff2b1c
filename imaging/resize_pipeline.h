// The resize pipeline: an encoded picture in, an uncompressed 24-bit BMP file of
// the requested size out.
//
// The picture (BMP, GIF, JPEG, PNG or TIFF) streams through: its rows are decoded
// a band at a time (PictureRows: a JPEG or PNG as it is read, other pictures
// from their whole decoded pixels), scaled as they come by a RowScaler with the
// Resampler's sampling, and every result row goes to a ResizeSink as soon as it
// is made, so memory does not grow with the picture's height. A streamed picture
// is decoded on a thread of its own while the calling thread scales and writes. The result is
// a BMP file as DibBitmap writes it (54-byte headers, no colour table, rows
// bottom row first). An alpha channel is dropped by laying the picture over
// white, so fully transparent pixels come out white. Stateless; any thread.

#ifndef TESSELLON_IMAGING_RESIZE_PIPELINE_H_
#define TESSELLON_IMAGING_RESIZE_PIPELINE_H_

#include <cstdint>
#include <filesystem>
#include <optional>

#include "codec/text.h"

namespace tessellon {

inline constexpr std::int32_t kResizeNearest = 0;
inline constexpr std::int32_t kResizeAverage = 1;  // any value but 0 averages

// Why a resize made no picture.
enum class ResizeFailure {
  kBadSize,      // a side below 1, or the size passes the bound of picture_limits.h
  kNotAPicture,  // empty bytes, no picture, or one too large to decode
  kDamaged,      // a picture whose data is cut short or corrupt (kDamaged of decode_failure.h)
  kNoMemory,     // memory ran out while decoding, scaling or writing the result
  kWriteFailed,  // the result file could not be written
};

// Where a resize puts its result, a row at a time. The resize calls Start once,
// then Row and RowDone for every row from the top in order, then Finish; it stops
// at the first false, and then asks Failure why. Called on the resize's calling
// thread only.
class ResizeSink {
 public:
  virtual ~ResizeSink() = default;
  // The result's size, before any row. False refuses the result.
  virtual bool Start(int width, int height) = 0;
  // Room for row y (0 = top): width x 3 bytes, blue, green, red.
  virtual std::uint8_t* Row(int y) = 0;
  // Row y has been written there. False stops the resize.
  virtual bool RowDone(int y) = 0;
  // Every row has been given. False: the result could not be completed.
  virtual bool Finish() = 0;
  // Why the last false was given.
  virtual ResizeFailure Failure() const = 0;
};

// The picture resized to newWidth x newHeight into `sink`: by ScaleNearest's
// sampling when method is 0, by ScaleAverage's otherwise. True when every row
// went to the sink and it finished. False otherwise, and then `failure`, when
// given, says why (the size is checked before the picture is decoded; the sink
// is started only once the picture's header has been read, and is never
// finished after a failure). A damaged picture may be found after rows have
// gone to the sink.
//
// With `reducedDecode` a JPEG is decoded at 1/2, 1/4 or 1/8 of its size when
// that is still at least twice the new size (picture_rows.h), which is several times
// faster for a copy much smaller than the picture, such as the window's
// previews; the result then differs slightly from the exact one, so the
// resize a user asks for never takes it.
bool ResizePictureToSink(const Bytes& picture, std::int32_t newWidth, std::int32_t newHeight,
                         std::int32_t method, ResizeSink& sink, ResizeFailure* failure = nullptr,
                         bool reducedDecode = false);

// The same, written as a BMP file at `path` as the rows are made. The file is
// written under a temporary name beside `path` and takes its name only once it
// is complete; on any failure nothing is left (an earlier file at `path` stays
// as it was). kWriteFailed when the file cannot be written.
bool ResizePictureToFile(const Bytes& picture, std::int32_t newWidth, std::int32_t newHeight,
                         std::int32_t method, const std::filesystem::path& path,
                         ResizeFailure* failure = nullptr);

// The same as the bytes of the BMP file; nothing when it cannot be made, and
// then `failure`, when given, says why. For the app's resize, which must tell a
// failure from a picture.
std::optional<Bytes> ResizePictureChecked(const Bytes& picture, std::int32_t newWidth,
                                          std::int32_t newHeight, std::int32_t method,
                                          ResizeFailure* failure = nullptr);

// The same, never empty: wherever ResizePictureChecked gives nothing, the result
// is the 58-byte BMP of one black pixel, which is also the true result of a
// resize to 1 x 1. For callers that store whatever comes back.
Bytes ResizePicture(const Bytes& picture, std::int32_t newWidth, std::int32_t newHeight,
                    std::int32_t method);

}  // namespace tessellon

#endif  // TESSELLON_IMAGING_RESIZE_PIPELINE_H_
