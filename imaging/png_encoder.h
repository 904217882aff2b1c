// The PNG encoder: lossless, not interlaced, in the smallest pixel layout that
// keeps every pixel (png_colours.h): a palette for pictures of at most 256
// colours (with a tRNS chunk when some are translucent), 8-bit RGB for opaque
// ones, 8-bit RGBA for the rest. Callable from any thread, one picture a call.
//
// Two ways to compress are offered because the slicer's speed depends on them:
// libpng over zlib (streaming, any size) and our own row filtering compressed in one
// piece (faster and smaller, but it holds the filtered picture in memory, so
// pictures above kMaxWholePngBytes of filtered data always go through libpng).
// Both write the same chunks: IHDR, PLTE and tRNS for palettes, IDAT, IEND.
//
// The filter and the compressor are chosen per picture by trying them on a sample
// of rows (png_coding_choice.h), because no one choice suits every picture.
// Measured on the 41 strips of two 790 x 20000 pages (bench/imaging/imaging_bench.py),
// against the RGBA, Average filter, libdeflate level 5 strips of earlier versions:
//   - photo-like page: 33.7 MB before, 30.1 MB now (Pillow's RGB strips: 30.8 MB).
//     RGB instead of RGBA does most of it; zlib's Huffman-only mode over the best
//     filter wins on most strips: about 1.5 times as fast as libdeflate level 5 and
//     within 2 % of its size, since photo rows hold few repeated strings.
//   - page of text and flat colours: 979 KB before, 603 KB now (Pillow: 682 KB).
//     Palettes for the strips of few colours; no filter or the per-row choice with
//     libdeflate's string matching for the rest.
// The trial (five filters, two or three compressions of the sample) costs less than
// the gain in speed on photos and about what it saves on text pages: slicing takes
// 0.65 of the processor time it took on the photo page, the same on the text page.

#ifndef TESSELLON_IMAGING_PNG_ENCODER_H_
#define TESSELLON_IMAGING_PNG_ENCODER_H_

#include <cstddef>

#include "codec/text.h"
#include "imaging/argb_pixels.h"

namespace tessellon {

enum class PngBackend { kLibpng, kLibdeflate };

// The row filter: one PNG filter type for every row, or a choice per row by the
// smallest sum of absolute filtered values.
// kMeasured: the fixed filter that measures best on a sample of rows.
enum class PngFilter {
  kNone = 0,
  kSub = 1,
  kUp = 2,
  kAverage = 3,
  kPaeth = 4,
  kAdaptive = 5,
  kMeasured = 6
};

// The compressor of the one-piece path: libdeflate at `level`, zlib's Huffman-only
// mode, or whichever measures smaller on the sample. libpng compresses through
// zlib at `level` (at most 9), Huffman-only when that is asked for.
enum class PngCompressor { kMeasured, kDeflate, kHuffmanOnly };

// The defaults are the program's choice (see the top of this file). A fixed filter
// with kDeflate at level 5 gives the encoder of earlier versions, apart from the
// pixel layout; `reduceColours` false keeps RGBA for every picture.
struct PngOptions {
  PngBackend backend = PngBackend::kLibdeflate;
  PngFilter filter = PngFilter::kMeasured;
  int level = 5;  // zlib 0-9, libdeflate 0-12
  PngCompressor compressor = PngCompressor::kMeasured;
  bool reduceColours = true;
};

inline constexpr std::size_t kMaxWholePngBytes = std::size_t{64} << 20;

// The options the program encodes with (chosen by measuring the slicer).
PngOptions DefaultPngOptions();

// Encodes `picture`; empty Bytes when it is empty or compression fails.
// A `share` of a memo the strips of one picture share spares a strip alike the
// first the compression trials of its coding (png_coding_choice.h).
struct PngCodingShare;
Bytes EncodePng(const ArgbPixels& picture, const PngOptions& options = DefaultPngOptions());
Bytes EncodePng(const ArgbPixels& picture, const PngOptions& options, const PngCodingShare& share);

}  // namespace tessellon

#endif  // TESSELLON_IMAGING_PNG_ENCODER_H_
