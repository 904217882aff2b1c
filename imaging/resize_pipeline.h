// The resize pipeline: an encoded picture in, an uncompressed 24-bit BMP file of
// the requested size out.
//
// The picture (BMP, GIF, JPEG, PNG or TIFF) is decoded into a DibBitmap, read into
// a PixelArray, scaled by the Resampler and written into a new 24-bit bitmap, which
// is encoded as a BMP file (54-byte headers, no colour table, rows bottom row first).
// An alpha channel is dropped by laying the picture over white, so fully
// transparent pixels come out white. Stateless; any thread.

#ifndef TESSELLON_IMAGING_RESIZE_PIPELINE_H_
#define TESSELLON_IMAGING_RESIZE_PIPELINE_H_

#include <cstdint>
#include <optional>

#include "codec/text.h"

namespace tessellon {

inline constexpr std::int32_t kResizeNearest = 0;
inline constexpr std::int32_t kResizeAverage = 1;  // any value but 0 averages

// Why ResizePictureChecked made no picture.
enum class ResizeFailure {
  kBadSize,      // a side below 1, or the size passes the bound of picture_limits.h
  kNotAPicture,  // empty bytes, no picture, or one too large to decode
  kDamaged,      // a picture whose data is cut short or corrupt (kDamaged of decode_failure.h)
  kNoMemory,     // memory ran out while decoding, scaling or writing the result
};

// The picture resized to newWidth x newHeight as a BMP file: by ScaleNearest when
// method is 0, by ScaleAverage otherwise. Nothing when it cannot be made; then
// `failure`, when given, says why (the size is checked before the picture is
// decoded). For the app's and the command line's resize, which must tell a failure
// from a picture.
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
