// PNG files in the smallest layout that keeps every pixel: palettes (1, 2, 4 or 8
// bits, with tRNS when some colour is translucent), RGB for opaque pictures and
// RGBA for the rest. Each file must decode pixel-exact through the program's
// decoder, its row reader and libpng's own simplified reader, whatever backend,
// filter or compressor wrote it.

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/picture_codecs.h"
#include "imaging/png_encoder.h"
#include "test_pictures.h"

namespace tessellon {
namespace {

using testing::MakePicture;

bool SamePixels(const ArgbPixels& a, const ArgbPixels& b) {
  return a.width == b.width && a.height == b.height &&
         std::memcmp(a.pixels.get(), b.pixels.get(),
                     static_cast<std::size_t>(a.width) * a.height * 4) == 0;
}

// The data of the first chunk of `type`; `found` says whether there is one.
Bytes Chunk(const Bytes& png, const char* type, bool& found) {
  found = false;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::size_t length = static_cast<std::size_t>(png[at]) << 24 | png[at + 1] << 16 |
                               png[at + 2] << 8 | png[at + 3];
    if (std::memcmp(&png[at + 4], type, 4) == 0) {
      found = true;
      return Bytes(png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                   png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
    }
    at += length + 12;
  }
  return {};
}

// Decodes with libpng's simplified API, none of the program's code involved.
bool ReadWithLibpng(const Bytes& png, ArgbPixels& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return false;
  image.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB in memory on a little-endian machine
  if (!AllocateArgb(out, image.width, image.height) ||
      !png_image_finish_read(&image, nullptr, out.pixels.get(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  return true;
}

// Through the streaming row reader, two rows at a time.
bool ReadRowByRow(const Bytes& png, ArgbPixels& out) {
  PngRowReader reader;
  if (!reader.Open(png.data(), png.size())) return false;
  if (!AllocateArgb(out, reader.Width(), reader.Height())) return false;
  for (int y = 0; y < out.height; y += 2) {
    if (!reader.ReadRows(out.Row(y), std::min(2, out.height - y))) return false;
  }
  return true;
}

// Colour number i of a set: distinct, opaque.
std::uint32_t Colour(int i) {
  return 0xFF000000u | static_cast<std::uint32_t>(i * 97 % 256) << 16 |
         static_cast<std::uint32_t>(i / 256 * 41 + i % 7) << 8 |
         static_cast<std::uint32_t>(i % 256);
}

// A w x h picture (w * h at least n) that uses every one of colours 0 ... n-1.
ArgbPixels WithColours(int w, int h, int n) {
  return MakePicture(w, h, [w, n](int x, int y) { return Colour((x + y * w) % n); });
}

struct LayoutCase {
  const char* name;
  ArgbPixels picture;
  int colourType;
  int bitDepth;
  int translucentEntries;  // tRNS entries; -1 when no palette
};

std::vector<LayoutCase> Cases() {
  std::vector<LayoutCase> cases;
  cases.push_back({"one pixel", MakePicture(1, 1, [](int, int) { return 0xFF123456u; }), 3, 1, 0});
  cases.push_back(
      {"two colours, 13 wide (rows end inside a byte)", WithColours(13, 9, 2), 3, 1, 0});
  cases.push_back({"three colours", WithColours(21, 5, 3), 3, 2, 0});
  cases.push_back({"sixteen colours", WithColours(19, 11, 16), 3, 4, 0});
  cases.push_back({"seventeen colours", WithColours(19, 11, 17), 3, 8, 0});
  cases.push_back({"exactly 256 colours", WithColours(64, 64, 256), 3, 8, 0});
  cases.push_back({"257 colours, opaque", WithColours(64, 64, 257), 2, 8, -1});
  cases.push_back({"transparent and half-transparent pixels among 5 colours",
                   MakePicture(23, 7,
                               [](int x, int y) {
                                 const std::uint32_t colours[] = {0x00000000u, 0x00FF0000u,
                                                                  0x80336699u, 0xFFFFFFFFu,
                                                                  0xFF000000u};
                                 return colours[(x + 2 * y) % 5];
                               }),
                   3, 4, 3});
  cases.push_back({"256 colours, one translucent",
                   MakePicture(64, 64,
                               [](int x, int y) {
                                 const std::uint32_t c = Colour((x + y * 64) % 256);
                                 return c == Colour(5) ? 0x40000000u | (c & 0xFFFFFF) : c;
                               }),
                   3, 8, 1});
  cases.push_back({"257 colours, one translucent",
                   MakePicture(64, 64,
                               [](int x, int y) {
                                 const std::uint32_t c = Colour((x + y * 64) % 257);
                                 return c == Colour(5) ? 0x40000000u | (c & 0xFFFFFF) : c;
                               }),
                   6, 8, -1});
  cases.push_back({"smooth opaque gradient",
                   MakePicture(300, 40, [](int x, int y) { return testing::Distinct(x, y); }), 2, 8,
                   -1});
  cases.push_back({"gradient with varying alpha",
                   MakePicture(300, 40,
                               [](int x, int y) {
                                 return (testing::Distinct(x, y) & 0xFFFFFF) |
                                        static_cast<std::uint32_t>(x % 256) << 24;
                               }),
                   6, 8, -1});
  return cases;
}

TEST(PngLayout, EachPictureGetsItsLayoutAndDecodesExactlyEverywhere) {
  const struct {
    const char* name;
    PngOptions options;
  } encoders[] = {
      {"default", PngOptions()},
      {"libpng", {PngBackend::kLibpng, PngFilter::kMeasured, 6}},
      {"libpng, Huffman-only",
       {PngBackend::kLibpng, PngFilter::kPaeth, 6, PngCompressor::kHuffmanOnly}},
      {"Huffman-only, Paeth",
       {PngBackend::kLibdeflate, PngFilter::kPaeth, 5, PngCompressor::kHuffmanOnly}},
      {"libdeflate, adaptive",
       {PngBackend::kLibdeflate, PngFilter::kAdaptive, 1, PngCompressor::kDeflate}},
      {"libdeflate, Sub", {PngBackend::kLibdeflate, PngFilter::kSub, 9, PngCompressor::kDeflate}},
  };
  for (const LayoutCase& c : Cases()) {
    for (const auto& encoder : encoders) {
      SCOPED_TRACE(std::string(c.name) + ", " + encoder.name);
      const Bytes png = EncodePng(c.picture, encoder.options);
      ASSERT_GT(png.size(), 33u);
      EXPECT_EQ(png[24], c.bitDepth);
      EXPECT_EQ(png[25], c.colourType);
      bool hasPalette = false, hasTrns = false;
      const Bytes palette = Chunk(png, "PLTE", hasPalette);
      const Bytes trns = Chunk(png, "tRNS", hasTrns);
      EXPECT_EQ(hasPalette, c.colourType == 3);
      EXPECT_EQ(hasTrns, c.translucentEntries > 0);
      if (hasTrns) {
        EXPECT_EQ(trns.size(), static_cast<std::size_t>(c.translucentEntries));
      }
      if (hasPalette) {
        EXPECT_LE(palette.size(), std::size_t{3} << c.bitDepth);
      }

      ArgbPixels decoded, read, rows;
      ASSERT_TRUE(DecodePicture(png.data(), png.size(), decoded));
      EXPECT_TRUE(SamePixels(decoded, c.picture));
      ASSERT_TRUE(ReadRowByRow(png, rows));
      EXPECT_TRUE(SamePixels(rows, c.picture));
      ASSERT_TRUE(ReadWithLibpng(png, read));
      // libpng's simplified reader gives transparent pixels as black; compare
      // the colours of the visible ones.
      for (int y = 0; y < c.picture.height; ++y) {
        for (int x = 0; x < c.picture.width; ++x) {
          const std::uint32_t want = c.picture.Row(y)[x];
          const std::uint32_t got = read.Row(y)[x];
          ASSERT_EQ(got >> 24, want >> 24) << x << "," << y;
          if ((want >> 24) == 0xFF) {
            ASSERT_EQ(got, want) << x << "," << y;
          }
        }
      }
    }
  }
}

TEST(PngLayout, ColoursAreNotReducedWhenAskedNotTo) {
  const ArgbPixels picture = WithColours(10, 10, 3);
  PngOptions options;
  options.reduceColours = false;
  const Bytes png = EncodePng(picture, options);
  EXPECT_EQ(png[25], 6);
  ArgbPixels decoded;
  ASSERT_TRUE(DecodePicture(png.data(), png.size(), decoded));
  EXPECT_TRUE(SamePixels(decoded, picture));
}

// Beyond the bound of the one-piece path the encoder streams through libpng, in
// the same layout.
TEST(PngLayout, PicturesAboveTheOnePieceBoundGoThroughLibpng) {
  const int width = 2048;
  const int height = static_cast<int>(kMaxWholePngBytes / (3 * width + 1)) + 1;  // RGB
  const ArgbPixels picture = MakePicture(width, height, [](int x, int y) {
    return 0xFF000000u | static_cast<std::uint32_t>(x & 0xFF) << 16 |
           static_cast<std::uint32_t>(y & 0xFF) << 8 | static_cast<std::uint32_t>(x >> 8);
  });
  const Bytes png = EncodePng(picture);
  ASSERT_FALSE(png.empty());
  EXPECT_EQ(png[25], 2);
  ArgbPixels decoded;
  ASSERT_TRUE(DecodePicture(png.data(), png.size(), decoded));
  EXPECT_TRUE(SamePixels(decoded, picture));
}

}  // namespace
}  // namespace tessellon
