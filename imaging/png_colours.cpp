/*
 * Finds the smallest exact PNG layout for a picture and writes its rows in that layout.
 * PlanPngColours collects distinct colours in a ColourSet and ANDs alpha bytes in one pass, giving
 * a palette, RGB or RGBA plan. PaletteIndex is then built from the plan's palette, and PackPngRow
 * uses the plan (and the index, for palettes) to turn each row of 0xAARRGGBB pixels into PNG
 * bytes. Both hash tables use linear probing over 1024 slots picked by Slot.
 */
#include "imaging/png_colours.h"

#include <algorithm>
#include <array>

namespace tessellon {

namespace {

constexpr int kMaxPaletteColours = 256;
constexpr int kTableBits = 10;  // 1024 slots: at most a quarter full, short probes
constexpr std::uint32_t kTableSize = 1u << kTableBits;

// The multiplication mixes all bits of the colour into the top of the product, and its top
// kTableBits bits pick the slot.
inline std::uint32_t Slot(std::uint32_t argb) { return (argb * 0x9E3779B1u) >> (32 - kTableBits); }

// The distinct colours seen so far, up to kMaxPaletteColours + 1.
class ColourSet {
 public:
  // Only used_ needs clearing: keys_ is read only where used_ is set.
  ColourSet() { used_.fill(false); }
  // False once the colour makes one more than a palette holds.
  bool Add(std::uint32_t argb) {
    std::uint32_t slot = Slot(argb);
    // Probing wraps at the table end. PlanPngColours stops adding once Add returns false, so at
    // most 257 of 1024 slots fill and an empty slot always ends the probe.
    while (used_[slot]) {
      if (keys_[slot] == argb) return true;
      slot = (slot + 1) & (kTableSize - 1);
    }
    used_[slot] = true;
    keys_[slot] = argb;
    colours_.push_back(argb);
    // A repeated colour returns true at once; a new one is stored, and the 257th returns false.
    return colours_.size() <= kMaxPaletteColours;
  }
  std::vector<std::uint32_t>& Colours() { return colours_; }

 private:
  std::array<std::uint32_t, kTableSize> keys_;
  std::array<bool, kTableSize> used_;
  std::vector<std::uint32_t> colours_;
};

// The palette order: translucent entries first, then by value.
bool PaletteBefore(std::uint32_t a, std::uint32_t b) {
  const bool aOpaque = (a >> 24) == 0xFF, bOpaque = (b >> 24) == 0xFF;
  // When exactly one is opaque, the translucent one sorts first.
  if (aOpaque != bOpaque) return bOpaque;
  return a < b;
}

}  // namespace

std::size_t PngColourPlan::RowBytes(int width) const {
  const std::size_t w = static_cast<std::size_t>(width);
  switch (type) {
    case PngColourType::kRgb:
      return w * 3;
    case PngColourType::kRgba:
      return w * 4;
    case PngColourType::kPalette:
      break;
  }
  // Palette rows pack bitDepth bits a pixel, rounded up to whole bytes: 790 pixels take 395 bytes
  // at 4 bits and 99 at 1 bit.
  return (w * static_cast<std::size_t>(bitDepth) + 7) / 8;
}

std::size_t PngColourPlan::FilterStep() const {
  switch (type) {
    case PngColourType::kRgb:
      return 3;
    case PngColourType::kRgba:
      return 4;
    case PngColourType::kPalette:
      break;
  }
  // Palette filters look back one byte even when a byte holds several pixels.
  return 1;
}

PngColourPlan PlanPngColours(const ArgbPixels& picture, bool reduce) {
  PngColourPlan plan;
  if (!reduce || picture.IsEmpty()) return plan;
  ColourSet colours;
  bool counting = true;
  // The AND clears every bit below the alpha byte at once; it stays 0xFF000000 exactly while every
  // pixel seen is opaque.
  std::uint32_t alphaAll = 0xFF000000u;
  for (int y = 0; y < picture.height; ++y) {
    const std::uint32_t* row = picture.Row(y);
    int x = 0;
    // Each row's first pixel is added; a pixel equal to the one before it is skipped, since its
    // colour and alpha are already in.
    if (counting) {
      std::uint32_t last = row[0];
      counting = colours.Add(last);
      alphaAll &= last;
      // When Add fails, ++x still runs, so the alpha-only scan starts just past the pixel that
      // made the 257th colour, whose alpha is already ANDed in.
      for (x = 1; counting && x < picture.width; ++x) {
        const std::uint32_t p = row[x];
        if (p == last) continue;
        last = p;
        alphaAll &= p;
        counting = colours.Add(p);
      }
    }
    if (!counting) {
      // Past a palette: only opacity is left to find out.
      for (; x < picture.width; ++x) alphaAll &= row[x];
      // Past a palette, one translucent pixel settles RGBA and the scan stops.
      if (alphaAll != 0xFF000000u) return plan;  // RGBA
    }
  }
  // Too many colours, all opaque.
  if (!counting) {
    plan.type = PngColourType::kRgb;
    return plan;
  }
  std::vector<std::uint32_t>& palette = colours.Colours();
  // Translucent entries first, which lets PaletteChunks write alpha only for the first
  // translucentEntries entries.
  std::sort(palette.begin(), palette.end(), PaletteBefore);
  plan.type = PngColourType::kPalette;
  plan.translucentEntries = static_cast<std::size_t>(std::count_if(
      palette.begin(), palette.end(), [](std::uint32_t c) { return c >> 24 != 0xFF; }));
  const std::size_t n = palette.size();
  // 3 colours get 2 bits, 16 get 4 and 17 get 8.
  plan.bitDepth = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
  plan.palette = std::move(palette);
  return plan;
}

PaletteIndex::PaletteIndex(const std::vector<std::uint32_t>& palette)
    : keys_(kTableSize), values_(kTableSize, 0xFF), mask_(kTableSize - 1) {
  std::vector<bool> used(kTableSize, false);
  for (std::size_t i = 0; i < palette.size(); ++i) {
    std::uint32_t slot = Slot(palette[i]);
    while (used[slot]) slot = (slot + 1) & mask_;
    used[slot] = true;
    keys_[slot] = palette[i];
    values_[slot] = static_cast<std::uint8_t>(i);
  }
}

std::uint8_t PaletteIndex::Find(std::uint32_t argb) const {
  std::uint32_t slot = Slot(argb);
  while (keys_[slot] != argb) slot = (slot + 1) & mask_;
  return values_[slot];
}

void PackPngRow(const PngColourPlan& plan, const PaletteIndex* index, const std::uint32_t* src,
                int width, std::uint8_t* out) {
  switch (plan.type) {
    case PngColourType::kRgba:
      for (int x = 0; x < width; ++x, out += 4) {
        const std::uint32_t p = src[x];
        // ARGB is written as R, G, B, then A, PNG's sample order.
        out[0] = static_cast<std::uint8_t>(p >> 16);
        out[1] = static_cast<std::uint8_t>(p >> 8);
        out[2] = static_cast<std::uint8_t>(p);
        out[3] = static_cast<std::uint8_t>(p >> 24);
      }
      return;
    case PngColourType::kRgb:
      for (int x = 0; x < width; ++x, out += 3) {
        const std::uint32_t p = src[x];
        // Alpha is dropped; PlanPngColours picks RGB only when every pixel is opaque.
        out[0] = static_cast<std::uint8_t>(p >> 16);
        out[1] = static_cast<std::uint8_t>(p >> 8);
        out[2] = static_cast<std::uint8_t>(p);
      }
      return;
    case PngColourType::kPalette:
      break;
  }
  // Runs of one colour are looked up once.
  std::uint32_t last = src[0];
  // src[0]'s index is found before the loop; later lookups happen only where the colour changes.
  std::uint8_t lastIndex = index->Find(last);
  if (plan.bitDepth == 8) {
    for (int x = 0; x < width; ++x) {
      if (src[x] != last) last = src[x], lastIndex = index->Find(last);
      out[x] = lastIndex;
    }
    return;
  }
  // Low depths: pixels packed from the most significant bits of each byte.
  const int depth = plan.bitDepth;
  const int perByte = 8 / depth;
  std::size_t bytes = plan.RowBytes(width);
  // Zeroed first because pixels are ORed in.
  std::fill(out, out + bytes, std::uint8_t{0});
  for (int x = 0; x < width; ++x) {
    if (src[x] != last) last = src[x], lastIndex = index->Find(last);
    // At depth 2, four pixels share a byte: x = 0 shifts by 6, x = 3 by 0, and x = 5 lands in byte
    // 1 at shift 4.
    const int shift = 8 - depth * (x % perByte + 1);
    out[x / perByte] |= static_cast<std::uint8_t>(lastIndex << shift);
  }
}

}  // namespace tessellon
