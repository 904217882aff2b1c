// A picture as 32-bit ARGB pixels in memory: the form every decoder produces and
// every encoder reads.
//
// A pixel is one uint32 0xAARRGGBB (so its bytes in memory are blue, green, red,
// alpha); alpha is straight, not premultiplied. Rows are stored top row first with
// no padding. An empty picture has width and height 0 and no pixels.

#ifndef TESSELLON_IMAGING_ARGB_PIXELS_H_
#define TESSELLON_IMAGING_ARGB_PIXELS_H_

#include <cstdint>
#include <memory>

namespace tessellon {

struct ArgbPixels {
  int width = 0;
  int height = 0;
  std::unique_ptr<std::uint32_t[]> pixels;

  bool IsEmpty() const { return pixels == nullptr; }
  std::uint32_t* Row(int y) { return pixels.get() + static_cast<std::size_t>(y) * width; }
  const std::uint32_t* Row(int y) const {
    return pixels.get() + static_cast<std::size_t>(y) * width;
  }
};

// Makes `picture` width x height with uninitialised pixels. Returns false, leaving
// `picture` empty, when the size is not allowed by picture_limits.h or memory runs
// out.
bool AllocateArgb(ArgbPixels& picture, std::int64_t width, std::int64_t height);

// The colour left when a pixel's alpha is dropped: the pixel laid over white, each
// channel round(c * a / 255 + 255 * (255 - a) / 255). Opaque pixels keep their colour
// exactly; fully transparent ones become white. Returns 0x00RRGGBB.
inline std::uint32_t FlattenOnWhite(std::uint32_t argb) {
  std::uint32_t a = argb >> 24;
  if (a == 255) return argb & 0xFFFFFF;
  std::uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    std::uint32_t c = (argb >> shift) & 0xFF;
    std::uint32_t v = (c * a + 255 * (255 - a) + 127) / 255;
    out |= v << shift;
  }
  return out;
}

}  // namespace tessellon

#endif  // TESSELLON_IMAGING_ARGB_PIXELS_H_
