// CutProfile: how busy each row and each column of a picture is, for choosing
// where to cut it (smart_cuts.h).
//
// A pixel's busyness is how much it differs from the pixel to its left and from
// the pixel above, summed over the red, green and blue channels; a row's score
// is the sum over its pixels, a column's the sum over its pixels. A row of plain
// background under another row of the same background scores 0; a row through a
// line of text or a photo scores high. Cutting just above a quiet row cuts
// through nothing.
//
// ComputeCutProfile decodes the picture once, a band of rows at a time through
// PictureRows, so a long JPEG or PNG is never held whole. It is stateless and
// safe to call from any thread; a profile is a value.

#ifndef TESSELLON_IMAGING_CUT_PROFILE_H_
#define TESSELLON_IMAGING_CUT_PROFILE_H_

#include <cstdint>
#include <vector>

#include "codec/text.h"
#include "imaging/decode_failure.h"

namespace tessellon {

struct CutProfile {
  std::int32_t width = 0;  // the size of the picture it was computed from
  std::int32_t height = 0;
  std::vector<std::uint64_t> rows;     // `height` scores; row 0 has none above
  std::vector<std::uint64_t> columns;  // `width` scores; column 0 has none left
  bool operator==(const CutProfile&) const = default;
};

// The profile of the encoded picture in `picture` (the picture as shown: a
// JPEG's orientation applied, alpha laid over white). False with `profile`
// emptied when the bytes do not decode or memory runs out; `why`, when given,
// then says why (kNoMemory for the latter). Never throws.
bool ComputeCutProfile(const Bytes& picture, CutProfile& profile, DecodeFailure* why = nullptr);

// The same for pixels already in memory: `width` x `height` 32-bit pixels with
// red in bits 16-23, green in 8-15 and blue in 0-7, rows `stride` pixels apart.
CutProfile CutProfileOfPixels(const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                              std::int32_t stride);

}  // namespace tessellon

#endif  // TESSELLON_IMAGING_CUT_PROFILE_H_
