// Small pictures built in the tests, and helpers to read BMP headers.

#ifndef TESSELLON_TESTS_IMAGING_TEST_PICTURES_H_
#define TESSELLON_TESTS_IMAGING_TEST_PICTURES_H_

#include <cstdint>
#include <functional>

#include "codec/text.h"
#include "imaging/argb_pixels.h"

namespace tessellon::testing {

// A picture whose pixel (x, y) is colour(x, y) (0xAARRGGBB).
inline ArgbPixels MakePicture(int width, int height,
                              const std::function<std::uint32_t(int, int)>& colour) {
  ArgbPixels p;
  if (!AllocateArgb(p, width, height)) return p;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.Row(y)[x] = colour(x, y);
  return p;
}

// Opaque, different in every channel for every pixel of pictures up to 256 wide.
inline std::uint32_t Distinct(int x, int y) {
  return 0xFF000000u | (static_cast<std::uint32_t>(x * 7 + y) & 0xFF) << 16 |
         (static_cast<std::uint32_t>(y * 3) & 0xFF) << 8 |
         (static_cast<std::uint32_t>(x + y * 11) & 0xFF);
}

// Varied colours in every channel, like noise; with `alpha` the hash's top byte
// is the alpha, so transparent, translucent and opaque pixels are all there and
// every sample's weight shows in an average.
inline std::uint32_t Noise(int x, int y, bool alpha) {
  std::uint32_t v =
      static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u;
  v ^= v >> 13;
  v *= 0x5bd1e995u;
  v ^= v >> 15;
  return alpha ? v : (v | 0xFF000000u);
}

inline std::uint32_t Le32(const Bytes& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
inline std::uint32_t Le16(const Bytes& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }

}  // namespace tessellon::testing

#endif  // TESSELLON_TESTS_IMAGING_TEST_PICTURES_H_
