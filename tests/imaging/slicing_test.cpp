// Measuring and slicing: strip sizes, which source rows each strip takes, and the
// refusals.

#include <gtest/gtest.h>

#include "imaging/image_object.h"
#include "imaging/picture_slicing.h"
#include "test_pictures.h"

namespace tessellon {
namespace {

// Every pixel tells its own position: red = x mod 256, green = y mod 256, blue =
// y / 256.
std::uint32_t Position(int x, int y) {
  return 0xFF000000u | (x & 0xFF) << 16 | (y & 0xFF) << 8 | ((y >> 8) & 0xFF);
}

Bytes PositionPicture(int width, int height, int format = kEncodePng) {
  ImageObject image;
  image.Adopt(testing::MakePicture(width, height, Position));
  return image.EncodeToBytes(format);
}

// Checks that strip `strip` is w x h and holds the source pixels from (x0, y0).
void ExpectStrip(const Bytes& strip, int w, int h, int x0, int y0) {
  ImageObject image;
  ASSERT_TRUE(image.LoadFromBytes(strip));
  ASSERT_EQ(image.Width(), w);
  ASSERT_EQ(image.Height(), h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      ASSERT_EQ(image.Pixels().Row(y)[x], Position(x0 + x, y0 + y)) << x << "," << y;
    }
  }
}

TEST(Slicing, RowsTakeTheRightSourceRowsAndTheLastTakesTheRest) {
  Bytes picture = PositionPicture(700, 1600, kEncodeBmp);
  std::vector<Bytes> strips;
  ASSERT_TRUE(SlicePicture(picture, strips, 3, kSliceRows));
  ASSERT_EQ(strips.size(), 3u);
  ExpectStrip(strips[0], 700, 533, 0, 0);
  ExpectStrip(strips[1], 700, 533, 0, 533);
  ExpectStrip(strips[2], 700, 534, 0, 1066);  // rows 1066 ... 1599

  ASSERT_TRUE(SlicePicture(picture, strips, 4, kSliceRows, 1));
  ASSERT_EQ(strips.size(), 4u);
  for (int i = 0; i < 4; ++i) ExpectStrip(strips[i], 700, 400, 0, 400 * i);
}

TEST(Slicing, ColumnsAndThreadCountsGiveTheSameStrips) {
  Bytes picture = PositionPicture(103, 20);
  std::vector<Bytes> one, two;
  ASSERT_TRUE(SlicePicture(picture, one, 5, kSliceColumns, 1));
  ASSERT_TRUE(SlicePicture(picture, two, 5, kSliceColumns, 2));
  EXPECT_EQ(one, two);
  for (int i = 0; i < 4; ++i) ExpectStrip(one[i], 20, 20, 20 * i, 0);
  ExpectStrip(one[4], 23, 20, 80, 0);
  // Strips are 32-bit RGBA PNG files: colour type 6 at byte 25, 8 bits at 24.
  EXPECT_EQ(one[0][24], 8);
  EXPECT_EQ(one[0][25], 6);
}

TEST(Slicing, JpegStripsHoldTheDecodedPictureExactly) {
  // JPEG strips are cut while the file is read row by row; they must equal the
  // rows of the whole decoded picture.
  Bytes jpeg = PositionPicture(64, 103, kEncodeJpeg);
  ImageObject whole;
  ASSERT_TRUE(whole.LoadFromBytes(jpeg));
  for (int threads : {1, 2}) {
    std::vector<Bytes> strips;
    ASSERT_TRUE(SlicePicture(jpeg, strips, 4, kSliceRows, threads));
    int y0 = 0;
    for (int i = 0; i < 4; ++i) {
      ImageObject strip;
      ASSERT_TRUE(strip.LoadFromBytes(strips[i]));
      ASSERT_EQ(strip.Height(), i < 3 ? 25 : 28);
      for (int y = 0; y < strip.Height(); ++y)
        for (int x = 0; x < 64; ++x)
          ASSERT_EQ(strip.Pixels().Row(y)[x], whole.Pixels().Row(y0 + y)[x]);
      y0 += strip.Height();
    }
  }
  // A JPEG cut short still slices as far as its decoder goes, or is refused.
  Bytes cut(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2));
  std::vector<Bytes> strips;
  if (SlicePicture(cut, strips, 4, kSliceRows)) {
    EXPECT_EQ(strips.size(), 4u);
  } else {
    EXPECT_TRUE(strips.empty());
  }
}

TEST(Slicing, Refusals) {
  Bytes picture = PositionPicture(100, 10);
  std::vector<Bytes> strips = {Bytes{1}};
  struct Case {
    const char* name;
    Bytes picture;
    int count, direction;
  } cases[] = {
      {"count 1", picture, 1, kSliceRows},
      {"count 0", picture, 0, kSliceRows},
      {"direction 3", picture, 2, 3},
      {"more rows than the height", picture, 20, kSliceRows},
      {"more columns than the width", picture, 101, kSliceColumns},
      {"no picture", Bytes{'x', 'y', 'z'}, 2, kSliceRows},
      {"empty bytes", Bytes(), 2, kSliceRows},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    strips = {Bytes{1}};
    EXPECT_FALSE(SlicePicture(c.picture, strips, c.count, c.direction));
    EXPECT_TRUE(strips.empty());
  }
  EXPECT_TRUE(SlicePicture(picture, strips, 10, kSliceRows));  // one row each
  EXPECT_EQ(strips.size(), 10u);
}

TEST(Measuring, BytesAndNamedFiles) {
  Bytes picture = PositionPicture(37, 11, kEncodeGif);
  EXPECT_EQ(MeasurePictureWidth(picture), 37);
  EXPECT_EQ(MeasurePictureHeight(picture), 11);
  EXPECT_EQ(MeasurePictureWidth(Bytes()), 0);
  EXPECT_EQ(MeasurePictureHeight(Bytes()), 0);
  EXPECT_EQ(MeasurePictureHeight(Bytes{'n', 'o', 'p', 'e'}), 0);

  std::string path = std::string(TESSELLON_BINARY_DIR) + "/measure-fixture.gif";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(picture.data(), 1, picture.size(), f);
  std::fclose(f);
  Bytes name(path.begin(), path.end());
  name.push_back(0);
  EXPECT_EQ(MeasurePictureWidth(name), 37);
  EXPECT_EQ(MeasurePictureHeight(name), 11);
  std::remove(path.c_str());
}

TEST(PathToWide, TerminatorAndChinese) {
  EXPECT_TRUE(PathToWide("").empty());
  EXPECT_EQ(PathToWide("ab"), (Bytes{'a', 0, 'b', 0, 0, 0}));
  EXPECT_EQ(PathToWide("ab", true), (Bytes{'a', 0, 'b', 0}));
  EXPECT_EQ(PathToWide("\xD6\xD0", true), (Bytes{0x2D, 0x4E}));  // U+4E2D in code page 936
}

}  // namespace
}  // namespace tessellon
