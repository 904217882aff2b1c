// The BMP encoder: 32 bits per pixel behind a version 4 info header (108 bytes)
// whose bit fields name the alpha byte, so transparency survives a round trip.

#include "imaging/little_endian.h"
#include "imaging/picture_codecs.h"

namespace tessellon {

Bytes EncodeBmp32(const ArgbPixels& picture) {
  if (picture.IsEmpty()) return {};
  constexpr std::uint32_t kHeaders = 14 + 108;
  std::size_t pixelBytes = static_cast<std::size_t>(picture.width) * picture.height * 4;
  if (pixelBytes + kHeaders > 0xFFFFFFFFu) return {};
  Bytes out;
  out.reserve(kHeaders + pixelBytes);
  out.push_back('B');
  out.push_back('M');
  Put32(out, static_cast<std::uint32_t>(kHeaders + pixelBytes));
  Put32(out, 0);
  Put32(out, kHeaders);
  Put32(out, 108);
  Put32(out, static_cast<std::uint32_t>(picture.width));
  Put32(out, static_cast<std::uint32_t>(picture.height));  // bottom row first
  Put16(out, 1);
  Put16(out, 32);
  Put32(out, 3);  // BI_BITFIELDS
  Put32(out, static_cast<std::uint32_t>(pixelBytes));
  Put32(out, 2835);  // 72 dots per inch
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0x00FF0000);
  Put32(out, 0x0000FF00);
  Put32(out, 0x000000FF);
  Put32(out, 0xFF000000);
  Put32(out, 0x73524742);                      // 'sRGB'
  for (int i = 0; i < 12; ++i) Put32(out, 0);  // end points and gamma, unused for sRGB
  for (int y = picture.height - 1; y >= 0; --y) {
    const auto* row = reinterpret_cast<const std::uint8_t*>(picture.Row(y));
    out.insert(out.end(), row, row + static_cast<std::size_t>(picture.width) * 4);
  }
  return out;
}

}  // namespace tessellon
