// Resampler: whole-picture resizing on a DibBitmap, the plain form of the
// sampling that the streaming resize (RowScaler, resize_pipeline.h) does row by
// row; it is kept as the reference those are tested against.
//
// It moves pixels between a DibBitmap and a PixelArray, and scales a PixelArray to
// a new size by nearest sample or by box average, both with source-to-result ratios
// kept in thousandths and truncated. The weights that this sampling gives (an exact
// 2 : 1 reduction averages each 2 x 2 block with weights 1, 2, 2, 4) are the
// behaviour, not a flaw. The object has no state; any thread may use its own.
//
// Columns and rows are counted from 1 in this interface; the pixel at column c,
// row r of a picture w wide is element (r - 1) * w + (c - 1) of the array.

#ifndef TESSELLON_IMAGING_RESAMPLER_H_
#define TESSELLON_IMAGING_RESAMPLER_H_

#include <cstdint>
#include <vector>

#include "imaging/dib_bitmap.h"

namespace tessellon {

// One COLORREF per pixel (red in bits 0-7, green 8-15, blue 16-23), row-major from
// the top row. The three low bytes are three independent channels; the top byte is
// never looked at.
using PixelArray = std::vector<std::int32_t>;

class Resampler {
 public:
  // Every pixel of `bitmap` into `pixels` (replaced). False, leaving `pixels` as it
  // was, for an empty bitmap or when memory runs out.
  bool ReadPixels(const DibBitmap& bitmap, PixelArray& pixels) const;

  // Re-creates `bitmap` at width x height with 24 bits per pixel and sets every
  // pixel from the first width x height elements of `pixels`. False, leaving the
  // bitmap as it was, when width x height is below 1, `pixels` is shorter, or the
  // size passes the bound of picture_limits.h.
  bool WritePixels(DibBitmap& bitmap, const PixelArray& pixels, int width, int height) const;

  // Element (row - 1) * width + column (counted from 1); 0 when the array is empty
  // or that index is past its end. The caller keeps the index at least 1.
  std::int32_t GetElement(const PixelArray& pixels, int width, int column, int row) const;

  // Sets that element when it lies within the array; otherwise nothing changes.
  void SetElement(PixelArray& pixels, int width, int column, int row, std::int32_t value) const;

  // Scale `source` (sourceWidth x sourceHeight) to newWidth x newHeight into `dest`
  // (replaced). Both refuse, returning false and leaving `dest` as it was, when a
  // side of either size is below 1, `source` holds fewer elements than its size, or
  // the new size passes the bound of picture_limits.h.
  //
  // ScaleNearest: result column x takes source column trunc(x * xr / 1000) (at least
  // 1), xr = trunc(sourceWidth * 1000 / newWidth); rows likewise.
  bool ScaleNearest(const PixelArray& source, int sourceWidth, int sourceHeight, int newWidth,
                    int newHeight, PixelArray& dest) const;
  // ScaleAverage: each result pixel averages (xw + 1) x (yw + 1) samples, xw =
  // trunc(xr / 1000): the whole source columns of its block and then the block's
  // right column cr = trunc(xr * x / 1000), each at the whole rows of the block and
  // then its bottom row (likewise). Channel averages are truncated; sums are kept in
  // 64 bits.
  bool ScaleAverage(const PixelArray& source, int sourceWidth, int sourceHeight, int newWidth,
                    int newHeight, PixelArray& dest) const;
};

}  // namespace tessellon

#endif  // TESSELLON_IMAGING_RESAMPLER_H_
