// Long pictures drawn in the tests of where cuts fall: a page of text lines on
// a plain background, and a photo-like page of noise over a gradient.

#ifndef TESSELLON_TESTS_SUPPORT_DRAWN_PAGES_H_
#define TESSELLON_TESTS_SUPPORT_DRAWN_PAGES_H_

#include <cstdint>

#include "imaging/argb_pixels.h"

namespace tessellon::testing {

// The text page's lines: `kLineRows` rows of "glyphs" every `kLinePitch` rows
// from row `kFirstLine`, with plain background between them.
inline constexpr int kFirstLine = 12;
inline constexpr int kLinePitch = 40;
inline constexpr int kLineRows = 26;

// True when row `y` of the text page lies inside a line of text.
inline bool InTextLine(int y) {
  return y >= kFirstLine && (y - kFirstLine) % kLinePitch < kLineRows;
}

// Dark glyphs of varying widths and heights on a light grey background, in
// lines as above; every row of a line holds some ink.
inline ArgbPixels DrawTextPage(int width, int height) {
  ArgbPixels page;
  if (!AllocateArgb(page, width, height)) return page;
  for (int y = 0; y < height; ++y) {
    const int inLine = (y - kFirstLine) % kLinePitch;
    for (int x = 0; x < width; ++x) {
      const int glyph = x / 9 + y / kLinePitch * 7;
      const bool gap = x % 9 >= 6 + glyph % 3 || glyph % 11 == 5;
      // Each glyph starts a little lower or ends a little higher, but the
      // first and last rows of the line always hold a tall one.
      const bool tall = glyph % 4 == 0;
      const bool ink = InTextLine(y) && !gap &&
                       (tall || (inLine >= glyph % 5 && inLine < kLineRows - glyph % 4));
      page.Row(y)[x] = ink ? 0xFF202020u : 0xFFF4F4F0u;
    }
  }
  return page;
}

// Noise of +-24 levels over a slow gradient, different in every channel: a
// photo has no row quiet enough to prefer.
inline ArgbPixels DrawPhotoPage(int width, int height) {
  ArgbPixels page;
  if (!AllocateArgb(page, width, height)) return page;
  std::uint32_t state = 12345;
  auto noise = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<int>((state >> 24) % 49) - 24;
  };
  auto level = [](int v) { return static_cast<std::uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int base = 60 + (x + y / 8) % 140;
      page.Row(y)[x] = 0xFF000000u | level(base + noise()) << 16 | level(base + 20 + noise()) << 8 |
                       level(base - 30 + noise());
    }
  }
  return page;
}

}  // namespace tessellon::testing

#endif  // TESSELLON_TESTS_SUPPORT_DRAWN_PAGES_H_
