// The PNG encoder's choice of row filter and compressor for one picture, made by
// trying them on a sample of its rows: a few blocks of consecutive rows spread
// over the picture (so that string matches with the row above are seen), about
// 1/16 of a long strip and at most 128 KB. Each fixed filter is applied to the
// sample and the one whose bytes have the least entropy (what a Huffman code
// needs) is kept; then the sample is compressed with libdeflate after that filter
// and after no filter (string matching likes unfiltered flat areas and text), and
// with zlib's Huffman-only mode after that filter (its size estimated from the
// byte counts: it is what takes the time on pages that string matching shrinks a
// lot); the smallest wins. Rows that string matching shrinks to a quarter or less
// are compressed at level 8 rather than 5: on a 790 x 20000 page of text it saves
// 7 % of the bytes for 0.2 s of the 41 strips' encoding. Callable from any thread.

#ifndef TESSELLON_IMAGING_PNG_CODING_CHOICE_H_
#define TESSELLON_IMAGING_PNG_CODING_CHOICE_H_

#include "imaging/argb_pixels.h"
#include "imaging/png_colours.h"
#include "imaging/png_encoder.h"

namespace tessellon {

struct PngCoding {
  int filter = 0;  // a PNG filter type 0-4, or 5 for the per-row adaptive choice
  bool huffmanOnly = false;
  int level = 5;  // libdeflate's level, when not Huffman-only
};

// The coding for `picture` in the layout `plan` (`index` for palettes). A fixed
// filter or compressor in `options` is kept; only what is kMeasured is tried.
PngCoding ChoosePngCoding(const ArgbPixels& picture, const PngColourPlan& plan,
                          const PaletteIndex* index, const PngOptions& options);

}  // namespace tessellon

#endif  // TESSELLON_IMAGING_PNG_CODING_CHOICE_H_
