// The PNG pixel layout a picture needs: the smallest one that keeps every pixel
// exactly. A picture of at most 256 distinct colours becomes a palette (8 bits a
// pixel, or 4, 2 or 1 when it has at most 16, 4 or 2 colours), an opaque one RGB,
// any other RGBA. Only the PNG encoder uses it; every function is safe to call from
// any thread on pictures no other thread writes.
//
// The analysis is one pass over the pixels: colours are counted until a 257th
// turns up, and opacity is checked in the same pass (after the 257th colour only
// the alpha bytes are looked at). Runs of one colour, the common case of pages
// with text and flat areas, cost one comparison a pixel.
//
// Low depths are always taken when the colours fit: on the five strips of 16
// colours or fewer of a 790 x 20000 page of text they came to 11.3 KB against
// 14.7 KB at 8 bits (one strip of the five was 10 % larger).
//
// The palette is ordered with the translucent colours first, so that the tRNS
// chunk (which lists alpha for the leading entries only) stays short, and by
// value within each part, so that alike colours get nearby indices.

#ifndef TESSELLON_IMAGING_PNG_COLOURS_H_
#define TESSELLON_IMAGING_PNG_COLOURS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/argb_pixels.h"

namespace tessellon {

enum class PngColourType : std::uint8_t { kRgb = 2, kPalette = 3, kRgba = 6 };

struct PngColourPlan {
  PngColourType type = PngColourType::kRgba;
  int bitDepth = 8;                    // 1, 2, 4 or 8 (below 8 for palettes only)
  std::vector<std::uint32_t> palette;  // 0xAARRGGBB, palette pictures only
  std::size_t translucentEntries = 0;  // leading palette entries whose alpha is not 255

  // Bytes of one row of `width` pixels in this layout, without the filter byte.
  std::size_t RowBytes(int width) const;
  // The distance PNG's filters look back: bytes a pixel, at least 1.
  std::size_t FilterStep() const;
};

// The layout `picture` needs. With `reduce` false, always 8-bit RGBA.
PngColourPlan PlanPngColours(const ArgbPixels& picture, bool reduce = true);

// Maps palette colours to their indices for PackPngRow; built once a picture.
class PaletteIndex {
 public:
  explicit PaletteIndex(const std::vector<std::uint32_t>& palette);
  // The index of `argb`, which must be in the palette.
  std::uint8_t Find(std::uint32_t argb) const;

 private:
  std::vector<std::uint32_t> keys_;
  std::vector<std::uint8_t> values_;
  std::uint32_t mask_ = 0;
};

// Writes row `src` (width pixels) in the layout of `plan` into out[0, plan.RowBytes)).
// `index` is needed for palette plans only.
void PackPngRow(const PngColourPlan& plan, const PaletteIndex* index, const std::uint32_t* src,
                int width, std::uint8_t* out);

}  // namespace tessellon

#endif  // TESSELLON_IMAGING_PNG_COLOURS_H_
