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

#include "codec/text.h"

namespace tessellon {

inline constexpr std::int32_t kResizeNearest = 0;
inline constexpr std::int32_t kResizeAverage = 1;  // any value but 0 averages

// The picture resized to newWidth x newHeight: by ScaleNearest when method is 0,
// by ScaleAverage otherwise. Never empty: when the bytes are empty or no picture,
// or the size has a side below 1 or passes the bound of picture_limits.h, the
// result is the 58-byte BMP of one black pixel. Callers that must tell a failure
// apart check the picture (MeasurePictureWidth) and the size first.
Bytes ResizePicture(const Bytes& picture, std::int32_t newWidth, std::int32_t newHeight,
                    std::int32_t method);

}  // namespace tessellon

#endif  // TESSELLON_IMAGING_RESIZE_PIPELINE_H_
