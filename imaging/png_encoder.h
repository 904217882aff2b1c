// The PNG encoder: 32-bit RGBA (colour type 6, 8 bits per channel), not interlaced.
//
// Two ways to compress are offered because the slicer's speed depends on them:
// libpng over zlib (streaming, any size) and our own row filtering compressed in one
// piece by libdeflate (faster and smaller, but it holds the filtered picture in
// memory, so pictures above kMaxWholePngBytes of filtered data always go through
// libpng). Both write the same chunks: IHDR, IDAT, IEND.

#ifndef TESSELLON_IMAGING_PNG_ENCODER_H_
#define TESSELLON_IMAGING_PNG_ENCODER_H_

#include <cstddef>

#include "codec/text.h"
#include "imaging/argb_pixels.h"

namespace tessellon {

enum class PngBackend { kLibpng, kLibdeflate };

// The row filter: one PNG filter type for every row, or a choice per row by the
// smallest sum of absolute filtered values.
enum class PngFilter { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4, kAdaptive = 5 };

// The defaults are the program's choice, measured on the strips of a long
// photo-like page: libdeflate in one piece is about five times as fast as libpng
// with its adaptive filtering at zlib level 6, and the Average filter at level 5
// gives within half a percent of the smallest files of any choice short of
// libdeflate's slow levels (10 and up), at close to the speed of the fixed Up
// filter, whose files are 5 % larger.
struct PngOptions {
  PngBackend backend = PngBackend::kLibdeflate;
  PngFilter filter = PngFilter::kAverage;
  int level = 5;  // zlib 0-9, libdeflate 0-12
};

inline constexpr std::size_t kMaxWholePngBytes = std::size_t{64} << 20;

// The options the program encodes with (chosen by measuring the slicer).
PngOptions DefaultPngOptions();

// Encodes `picture`; empty Bytes when it is empty or compression fails.
Bytes EncodePng(const ArgbPixels& picture, const PngOptions& options = DefaultPngOptions());

}  // namespace tessellon

#endif  // TESSELLON_IMAGING_PNG_ENCODER_H_
