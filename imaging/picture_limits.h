// The largest picture the imaging module will hold.
//
// Every decoder, blank bitmap, byte image and resize checks a picture's pixel count
// against this bound before it allocates anything, so that a broken or hostile file
// (a few kilobytes claiming a gigapixel picture) is refused instead of taking
// gigabytes. The bound is 2^27 pixels (512 MB as 32-bit pixels), which holds any real
// long page: 1000 x 100000 is 10^8.
//
// Tests and the fuzzer may lower the bound for the whole process; it can never be
// raised above 2^27. Safe to call from any thread.

#ifndef TESSELLON_IMAGING_PICTURE_LIMITS_H_
#define TESSELLON_IMAGING_PICTURE_LIMITS_H_

#include <cstdint>

namespace tessellon {

inline constexpr std::int64_t kMaxPicturePixels = std::int64_t{1} << 27;

// The bound in force: kMaxPicturePixels unless lowered.
std::int64_t MaxPicturePixels();

// Lowers the bound to `pixels` (clamped to 1 ... kMaxPicturePixels).
void LowerMaxPicturePixels(std::int64_t pixels);

// True when a picture of width x height is allowed: both at least 1 and the product
// within the bound.
bool PictureSizeAllowed(std::int64_t width, std::int64_t height);

}  // namespace tessellon

#endif  // TESSELLON_IMAGING_PICTURE_LIMITS_H_
