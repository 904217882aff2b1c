// The PNG encoder's choice of row filter and compressor for one picture, made by
// trying them on a sample of its rows: a few blocks of consecutive rows spread
// over the picture (so that string matches with the row above are seen), at most
// 64 KB (28 of the 487 rows of a 790-pixel-wide RGB strip).
//
// Each fixed filter is applied to the sample, and the one whose bytes have the
// least entropy (what a Huffman code needs) is kept. Then the sample is compressed
// with libdeflate after that filter, after no filter (string matching likes
// unfiltered flat areas and text) and after the per-row choice among the five
// (pages that mix text and pictures); zlib's Huffman-only mode after the kept
// filter is judged by its entropy estimate instead (compressing would cost most
// on the very pages where it loses). The smallest wins. Callable from any thread.

#ifndef TESSELLON_IMAGING_PNG_CODING_CHOICE_H_
#define TESSELLON_IMAGING_PNG_CODING_CHOICE_H_

#include "imaging/argb_pixels.h"
#include "imaging/png_colours.h"
#include "imaging/png_encoder.h"

namespace tessellon {

struct PngCoding {
  int filter = 0;  // a PNG filter type 0-4, or 5 for the per-row adaptive choice
  bool huffmanOnly = false;
};

// The coding for `picture` in the layout `plan` (`index` for palettes). A fixed
// filter or compressor in `options` is kept; only what is kMeasured is tried.
PngCoding ChoosePngCoding(const ArgbPixels& picture, const PngColourPlan& plan,
                          const PaletteIndex* index, const PngOptions& options);

}  // namespace tessellon

#endif  // TESSELLON_IMAGING_PNG_CODING_CHOICE_H_
