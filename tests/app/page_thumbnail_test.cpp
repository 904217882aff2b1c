// The thumbnail a page keeps: the top of the first object and nothing else,
// whatever the picture's format, at most 64 columns and never taller than
// wide; nothing for a picture that does not decode or a part outside it.

#include "app/pages/page_thumbnail.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "imaging/image_object.h"
#include "imaging/picture_codecs.h"
#include "tests/imaging/test_pictures.h"

namespace tessellon {
namespace {

constexpr std::uint32_t kRed = 0xFFE00000u;
constexpr std::uint32_t kBlue = 0xFF0000E0u;
constexpr std::uint32_t kGreen = 0xFF00C000u;

// 200 x 300: red in the top 100 rows right of column 100, green left of it,
// blue below; a thumbnail of any part of the red block is red all over.
Bytes Encoded(int format) {
  ImageObject image;
  image.Adopt(testing::MakePicture(200, 300, [](int x, int y) {
    return y >= 100 ? kBlue : x >= 100 ? kRed : kGreen;
  }));
  return image.EncodeToBytes(format);
}

// Every pixel within `slack` of `colour` in each channel.
bool AllNear(const ArgbPixels& pixels, std::uint32_t colour, int slack) {
  for (int y = 0; y < pixels.height; ++y) {
    for (int x = 0; x < pixels.width; ++x) {
      for (int shift : {0, 8, 16}) {
        const int got = static_cast<int>(pixels.Row(y)[x] >> shift & 0xFF);
        const int want = static_cast<int>(colour >> shift & 0xFF);
        if (std::abs(got - want) > slack) return false;
      }
    }
  }
  return true;
}

TEST(PageThumbnailTest, ShowsTheTopOfTheFirstObjectInEveryFormat) {
  const struct {
    int format;
    int slack;
  } formats[] = {{kEncodePng, 0}, {kEncodeJpeg, 16}, {kEncodeGif, 0}, {kEncodeBmp, 0}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.format);
    const Bytes picture = Encoded(f.format);
    // Inside the red block, clear of the green left of it and the blue below
    // by whole blocks of JPEG's (which blur the edges within them).
    const Bytes png = PageThumbnail(picture, {112, 0, 88, 96});
    ArgbPixels thumbnail;
    ASSERT_TRUE(DecodePicture(png.data(), png.size(), thumbnail, nullptr));
    EXPECT_EQ(thumbnail.width, kThumbnailWidth);
    EXPECT_EQ(thumbnail.height, kThumbnailWidth);
    EXPECT_TRUE(AllNear(thumbnail, kRed, f.slack));
  }
}

TEST(PageThumbnailTest, KeepsProportionsUpToASquare) {
  const Bytes picture = Encoded(kEncodePng);
  const struct {
    StripRect first;
    int width, height;
  } cases[] = {
      {{0, 0, 200, 50}, 64, 16},     // a short strip keeps its proportions
      {{0, 0, 200, 300}, 64, 64},    // the whole picture: its top square only
      {{0, 150, 200, 100}, 64, 32},  // a strip lower down
      {{10, 0, 40, 300}, 40, 40},    // narrower than a thumbnail: not widened
      {{0, 0, 200, 1}, 64, 1},       // never below one row
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.first.x << "," << c.first.y << " " << c.first.width << "x" << c.first.height);
    const Bytes png = PageThumbnail(picture, c.first);
    ArgbPixels thumbnail;
    ASSERT_TRUE(DecodePicture(png.data(), png.size(), thumbnail, nullptr));
    EXPECT_EQ(thumbnail.width, c.width);
    EXPECT_EQ(thumbnail.height, c.height);
  }
  // The strip lower down is all blue: rows above it are skipped, not shown.
  const Bytes lower = PageThumbnail(picture, {0, 150, 200, 100});
  ArgbPixels thumbnail;
  ASSERT_TRUE(DecodePicture(lower.data(), lower.size(), thumbnail, nullptr));
  EXPECT_TRUE(AllNear(thumbnail, kBlue, 0));
}

TEST(PageThumbnailTest, NothingForAPictureThatDoesNotDecodeOrAPartOutsideIt) {
  const Bytes picture = Encoded(kEncodePng);
  EXPECT_TRUE(PageThumbnail(Bytes(), {0, 0, 10, 10}).empty());
  EXPECT_TRUE(PageThumbnail(Bytes(500, 0x42), {0, 0, 10, 10}).empty());
  const Bytes cut(picture.begin(),
                  picture.begin() + static_cast<std::ptrdiff_t>(picture.size() / 3));
  EXPECT_TRUE(PageThumbnail(cut, {0, 0, 200, 300}).empty());
  for (const StripRect outside : {StripRect{0, 0, 201, 10}, StripRect{0, 250, 200, 51},
                                  StripRect{-1, 0, 10, 10}, StripRect{0, 0, 0, 10}}) {
    EXPECT_TRUE(PageThumbnail(picture, outside).empty());
  }
}

}  // namespace
}  // namespace tessellon
