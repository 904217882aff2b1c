// The orientation a JPEG's Exif block or a TIFF's Orientation tag records, and
// turning decoded pixels upright by it.
//
// Cameras store the sensor's rows as they come and record how the picture is to
// be shown; browsers honour the record. The decoders apply it, so that every
// size and pixel the imaging module reports is the picture as shown. Values
// follow the Exif/TIFF Orientation tag: 1 as stored, 2 mirrored left to right,
// 3 turned half round, 4 mirrored top to bottom, 5 mirrored along the main
// diagonal, 6 turned a quarter clockwise, 7 mirrored along the other diagonal,
// 8 turned a quarter anticlockwise; 5 to 8 swap width and height. Stateless; any
// thread.

#ifndef TESSELLON_IMAGING_PICTURE_ORIENTATION_H_
#define TESSELLON_IMAGING_PICTURE_ORIENTATION_H_

#include <cstddef>
#include <cstdint>

#include "imaging/argb_pixels.h"

namespace tessellon {

// The Orientation (tag 0x0112) of the first directory of an APP1 Exif payload
// (starting "Exif\0\0"); 1 when the payload is no Exif block, holds no such
// tag, or holds a value outside 1 to 8. Every read is checked against `size`.
int ExifOrientation(const std::uint8_t* payload, std::size_t size);

// True when `orientation` shows stored rows as columns (5 to 8).
inline bool SwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

// Turns stored pixels into the picture as shown. 2 to 4 work in place; 5 to 8
// need a second picture of the same size, and return false (leaving `picture`
// as it was) when it cannot be allocated. Other values leave it as it is.
bool ApplyOrientation(ArgbPixels& picture, int orientation);

}  // namespace tessellon

#endif  // TESSELLON_IMAGING_PICTURE_ORIENTATION_H_
