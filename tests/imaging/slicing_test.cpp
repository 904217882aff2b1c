// Measuring and slicing: strip sizes, which source rows each strip takes, the
// refusals, and sizes read from headers alone.

#include <gtest/gtest.h>

#include <cstring>

#include "imaging/image_object.h"
#include "imaging/picture_slicing.h"
#include "imaging/resize_pipeline.h"
#include "test_pictures.h"
#include "tests/support/test_folders.h"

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
  // Opaque strips of many colours are 24-bit RGB PNG files: colour type 2 at byte
  // 25, 8 bits at 24.
  EXPECT_EQ(one[0][24], 8);
  EXPECT_EQ(one[0][25], 2);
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
  // A JPEG cut short is refused, though its first strips could be read, and so is
  // one that lacks only its end marker (the rows are all read by then).
  for (std::size_t length : {jpeg.size() / 2, jpeg.size() - 2}) {
    SCOPED_TRACE(length);
    Bytes cut(jpeg.begin(), jpeg.begin() + static_cast<long>(length));
    std::vector<Bytes> strips;
    EXPECT_FALSE(SlicePicture(cut, strips, 4, kSliceRows, 2));
    EXPECT_TRUE(strips.empty());
  }
}

TEST(Slicing, RectanglesOfTheCallersOwn) {
  // Unequal cuts, from the whole picture or from a JPEG read row by row.
  const std::vector<StripRect> rows = {{0, 0, 64, 10}, {0, 10, 64, 70}, {0, 80, 64, 23}};
  Bytes bmp = PositionPicture(64, 103, kEncodeBmp);
  std::vector<Bytes> strips;
  ASSERT_TRUE(SlicePicture(bmp, strips, rows, kSliceRows, 2));
  ASSERT_EQ(strips.size(), 3u);
  for (int i = 0; i < 3; ++i) ExpectStrip(strips[i], 64, rows[i].height, 0, rows[i].y);

  Bytes jpeg = PositionPicture(64, 103, kEncodeJpeg);
  ImageObject whole;
  ASSERT_TRUE(whole.LoadFromBytes(jpeg));
  ASSERT_TRUE(SlicePicture(jpeg, strips, rows, kSliceRows, 1));
  for (int i = 0; i < 3; ++i) {
    ImageObject strip;
    ASSERT_TRUE(strip.LoadFromBytes(strips[i]));
    ASSERT_EQ(strip.Height(), rows[i].height);
    for (int y = 0; y < strip.Height(); ++y)
      ASSERT_EQ(std::memcmp(strip.Pixels().Row(y), whole.Pixels().Row(rows[i].y + y), 64 * 4), 0);
  }

  const std::vector<StripRect> columns = {{0, 0, 1, 103}, {1, 0, 63, 103}};
  ASSERT_TRUE(SlicePicture(bmp, strips, columns, kSliceColumns));
  ExpectStrip(strips[0], 1, 103, 0, 0);
  ExpectStrip(strips[1], 63, 103, 1, 0);

  // A count is StripLayout's rectangles; one rectangle is the whole picture.
  std::vector<Bytes> counted;
  ASSERT_TRUE(SlicePicture(bmp, counted, 3, kSliceRows));
  ASSERT_TRUE(SlicePicture(bmp, strips, StripLayout(64, 103, 3, kSliceRows), kSliceRows));
  EXPECT_EQ(counted, strips);
  ASSERT_TRUE(SlicePicture(bmp, strips, {{0, 0, 64, 103}}, kSliceRows));
  ExpectStrip(strips[0], 64, 103, 0, 0);
}

TEST(Slicing, RectanglesThatDoNotTileThePictureAreRefused) {
  Bytes picture = PositionPicture(64, 103, kEncodeJpeg);
  struct Case {
    const char* name;
    std::vector<StripRect> layout;
    int direction;
  } cases[] = {
      {"none", {}, kSliceRows},
      {"a gap", {{0, 0, 64, 50}, {0, 51, 64, 52}}, kSliceRows},
      {"an overlap", {{0, 0, 64, 50}, {0, 49, 64, 54}}, kSliceRows},
      {"out of order", {{0, 50, 64, 53}, {0, 0, 64, 50}}, kSliceRows},
      {"short of the bottom", {{0, 0, 64, 50}, {0, 50, 64, 52}}, kSliceRows},
      {"past the bottom", {{0, 0, 64, 50}, {0, 50, 64, 54}}, kSliceRows},
      {"narrower than the picture", {{0, 0, 63, 103}}, kSliceRows},
      {"columns sliced as rows", StripLayout(64, 103, 2, kSliceColumns), kSliceRows},
      {"another picture's layout", StripLayout(64, 200, 2, kSliceRows), kSliceRows},
      {"no direction", StripLayout(64, 103, 2, kSliceRows), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Bytes> strips = {Bytes{1}};
    EXPECT_FALSE(SlicePicture(picture, strips, c.layout, c.direction));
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

  std::string path = testing::BuildFolder() + "/measure-fixture.gif";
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

// The size comes from the header: a file cut after it still measures, while
// everything that decodes its pixels refuses it. An uncompressed BMP's rows have
// an exact size, so one cut short is found damaged from its header already.
TEST(Measuring, HeaderAloneGivesTheSize) {
  for (int format : {kEncodeBmp, kEncodeGif, kEncodeJpeg, kEncodePng}) {
    SCOPED_TRACE(format);
    Bytes picture = PositionPicture(300, 200, format);
    Bytes cut(picture.begin(), picture.begin() + static_cast<long>(picture.size() * 2 / 3));
    const PictureSize size = MeasurePicture(cut);
    if (format == kEncodeBmp) {
      EXPECT_EQ(size.width, 0);
      EXPECT_EQ(size.failure, DecodeFailure::kDamaged);
    } else {
      EXPECT_EQ(size.width, 300);
      EXPECT_EQ(size.height, 200);
    }
    EXPECT_FALSE(ImageObject().LoadFromBytes(cut));
    std::vector<Bytes> strips;
    EXPECT_FALSE(SlicePicture(cut, strips, 2, kSliceRows));
  }
  // TIFF keeps its directory after the strips: measured from a whole file.
  const PictureSize tiff = MeasurePicture(PositionPicture(300, 200, kEncodeTiff));
  EXPECT_EQ(tiff.width, 300);
  EXPECT_EQ(tiff.height, 200);
}

TEST(Measuring, JpegFrameHeaderAndGifFirstFrame) {
  // A small JPEG whose start-of-frame marker claims 100 x 100: measuring
  // believes it without decoding a row; decoding finds the data too short. At
  // 790 x 20000 the file could not hold even the least coded blocks: measuring
  // finds it damaged.
  Bytes jpeg = PositionPicture(16, 16, kEncodeJpeg);
  std::size_t sof = 2;
  while (sof + 9 < jpeg.size() && !(jpeg[sof] == 0xFF && jpeg[sof + 1] == 0xC0)) ++sof;
  ASSERT_LT(sof + 9, jpeg.size());
  auto setSize = [&](int width, int height) {
    jpeg[sof + 5] = height >> 8, jpeg[sof + 6] = height & 0xFF;
    jpeg[sof + 7] = width >> 8, jpeg[sof + 8] = width & 0xFF;
  };
  setSize(100, 100);
  EXPECT_EQ(MeasurePictureWidth(jpeg), 100);
  EXPECT_EQ(MeasurePictureHeight(jpeg), 100);
  EXPECT_FALSE(ImageObject().LoadFromBytes(jpeg));
  EXPECT_FALSE(ResizePictureChecked(jpeg, 10, 10, kResizeAverage).has_value());
  setSize(790, 20000);
  EXPECT_EQ(MeasurePicture(jpeg).width, 0);
  EXPECT_EQ(MeasurePicture(jpeg).failure, DecodeFailure::kDamaged);
  setSize(65535, 65535);  // past the bound of 2^27 pixels
  EXPECT_EQ(MeasurePictureWidth(jpeg), 0);

  // A GIF whose logical screen says 0 x 0 takes its size from the first frame,
  // as its decoder does.
  Bytes gif = PositionPicture(37, 11, kEncodeGif);
  gif[6] = gif[7] = gif[8] = gif[9] = 0;
  ImageObject decoded;
  ASSERT_TRUE(decoded.LoadFromBytes(gif));
  EXPECT_EQ(decoded.Width(), 37);
  EXPECT_EQ(MeasurePictureWidth(gif), 37);
  EXPECT_EQ(MeasurePictureHeight(gif), 11);
}

}  // namespace
}  // namespace tessellon
