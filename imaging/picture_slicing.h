// Measuring pictures held as encoded bytes and cutting them into strips.
//
// The upload flow measures the working picture and cuts it into the strips it
// uploads; the resize flow measures its result. Every routine is stateless and
// safe to call from any thread.

#ifndef TESSELLON_IMAGING_PICTURE_SLICING_H_
#define TESSELLON_IMAGING_PICTURE_SLICING_H_

#include <cstdint>
#include <vector>

#include "codec/text.h"
#include "imaging/strip_layout.h"

namespace tessellon {

// The width or height in pixels of the picture in `picture`, 0 when it cannot be
// decoded. When the bytes up to their first zero byte are the name of an existing
// file (code page 936), that file is measured instead.
std::int32_t MeasurePictureWidth(const Bytes& picture);
std::int32_t MeasurePictureHeight(const Bytes& picture);

// Both at once, for the price of one decoding: 0 x 0 when the picture cannot be
// decoded.
struct PictureSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};
PictureSize MeasurePicture(const Bytes& picture);

// `text` (code page 936) as UTF-16LE with a two-byte terminator, which
// `dropTerminator` leaves off. An empty text gives empty Bytes.
Bytes PathToWide(const Text& text, bool dropTerminator = false);

// Cuts the picture into `count` strips and fills `strips` with one 32-bit RGBA PNG
// file per strip, first strip (top or left) first. Every strip but the last has
// height (or width) = picture height (width) / count, truncated; the last one also
// takes the rows (columns) that division leaves over, so the strips together hold
// every pixel exactly once.
//
// Returns false with `strips` empty when the count is below 2 or larger than the
// picture's height (rows) or width (columns), the direction is neither kSliceRows
// nor kSliceColumns, the bytes do not decode, or an encoding fails. The strips are
// encoded on up to `threads` threads (0: one per processor).
bool SlicePicture(const Bytes& picture, std::vector<Bytes>& strips, int count, int direction,
                  int threads = 0);

}  // namespace tessellon

#endif  // TESSELLON_IMAGING_PICTURE_SLICING_H_
