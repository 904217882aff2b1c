/*
 * Reads the orientation value from a JPEG's Exif payload and rearranges decoded pixels to match
 * it. ExifOrientation walks only the first directory of the embedded TIFF structure, reads it in
 * the byte order its header names, and falls back to 1 for anything it cannot read.
 * ApplyOrientation mirrors or reverses in place for 2 to 4 and builds a new buffer of swapped size
 * for 5 to 8.
 */
#include "imaging/picture_orientation.h"

#include <algorithm>
#include <cstring>

namespace tessellon {

namespace {

// Reads 16- and 32-bit values of a TIFF structure in its byte order.
struct TiffReader {
  const std::uint8_t* data;
  std::size_t size;
  bool bigEndian;
  // Written as count <= size - at so that, once at <= size holds, the sum cannot overflow.
  bool Has(std::size_t at, std::size_t count) const { return at <= size && count <= size - at; }
  std::uint32_t U16(std::size_t at) const {
    return bigEndian ? (data[at] << 8 | data[at + 1]) : (data[at] | data[at + 1] << 8);
  }
  std::uint32_t U32(std::size_t at) const {
    return bigEndian ? (U16(at) << 16 | U16(at + 2)) : (U16(at) | U16(at + 2) << 16);
  }
};

}  // namespace

int ExifOrientation(const std::uint8_t* payload, std::size_t size) {
  // Needs the six-byte Exif marker plus an eight-byte TIFF header; the offsets below count from
  // the header's start.
  if (payload == nullptr || size < 6 + 8 || std::memcmp(payload, "Exif\0\0", 6) != 0) return 1;
  TiffReader tiff{payload + 6, size - 6, false};
  if (tiff.data[0] == 'M' && tiff.data[1] == 'M') {
    tiff.bigEndian = true;
  } else if (tiff.data[0] != 'I' || tiff.data[1] != 'I') {
    return 1;
  }
  if (tiff.U16(2) != 42) return 1;
  const std::size_t directory = tiff.U32(4);
  // The directory offset comes from the file, so it is bounds-checked before the entry count is
  // read.
  if (!tiff.Has(directory, 2)) return 1;
  const std::uint32_t entries = tiff.U16(directory);
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::size_t entry = directory + 2 + std::size_t{12} * i;
    if (!tiff.Has(entry, 12)) return 1;
    // SHORT (type 3), one value, held in the entry itself.
    if (tiff.U16(entry) != 0x0112) continue;
    // A tag of another type or count gives 1 rather than a guessed value.
    if (tiff.U16(entry + 2) != 3 || tiff.U32(entry + 4) != 1) return 1;
    const std::uint32_t value = tiff.U16(entry + 8);
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
  }
  return 1;
}

bool ApplyOrientation(ArgbPixels& picture, int orientation) {
  if (picture.IsEmpty()) return true;
  const int w = picture.width, h = picture.height;
  switch (orientation) {
    case 2:
      for (int y = 0; y < h; ++y) std::reverse(picture.Row(y), picture.Row(y) + w);
      return true;
    case 3:
      // Reversing the whole buffer turns it 180 degrees: the last pixel of the last row becomes
      // the first of the first.
      std::reverse(picture.pixels.get(), picture.pixels.get() + static_cast<std::size_t>(w) * h);
      return true;
    case 4:
      // With an odd h the middle row stays where it is.
      for (int y = 0; y < h / 2; ++y)
        std::swap_ranges(picture.Row(y), picture.Row(y) + w, picture.Row(h - 1 - y));
      return true;
    case 5:
    case 6:
    case 7:
    case 8:
      break;
    default:
      return true;
  }
  // Shown (x, y) of a picture h wide and w high comes from stored (sx, sy).
  ArgbPixels shown;
  // A failed allocation returns false and leaves the picture as it was.
  if (!AllocateArgb(shown, h, w)) return false;
  for (int y = 0; y < w; ++y) {
    std::uint32_t* row = shown.Row(y);
    for (int x = 0; x < h; ++x) {
      // For 6 in a picture 3 wide and 2 high, shown (0, 0) takes stored (0, 1), the bottom-left
      // pixel, which turns the picture a quarter turn clockwise.
      int sx = y, sy = x;  // 5: the main diagonal
      if (orientation == 6) sy = h - 1 - x;
      if (orientation == 7) sx = w - 1 - y, sy = h - 1 - x;
      if (orientation == 8) sx = w - 1 - y;
      row[x] = picture.Row(sy)[sx];
    }
  }
  picture = std::move(shown);
  return true;
}

}  // namespace tessellon
