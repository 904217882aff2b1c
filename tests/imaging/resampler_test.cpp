// The resampler's sampling, exactly as its ratios in thousandths give it.

#include "imaging/resampler.h"

#include <gtest/gtest.h>

namespace tessellon {
namespace {

std::int32_t Rgb(int r, int g, int b) { return r | g << 8 | b << 16; }

// A w x h array whose pixel at column c, row r (from 1) is Rgb(c, r, c * r).
PixelArray Grid(int w, int h) {
  PixelArray a;
  for (int r = 1; r <= h; ++r)
    for (int c = 1; c <= w; ++c) a.push_back(Rgb(c * 10, r * 10, c * r));
  return a;
}

TEST(Resampler, OwnSizeIsUnchangedByBothScalers) {
  Resampler resampler;
  PixelArray source = Grid(5, 4), dest;
  ASSERT_TRUE(resampler.ScaleNearest(source, 5, 4, 5, 4, dest));
  EXPECT_EQ(dest, source);
  ASSERT_TRUE(resampler.ScaleAverage(source, 5, 4, 5, 4, dest));
  EXPECT_EQ(dest, source);
}

TEST(Resampler, HalvingPicksTheBottomRightAndAveragesWithWeights1224) {
  Resampler resampler;
  PixelArray source = Grid(4, 4), dest;
  ASSERT_TRUE(resampler.ScaleNearest(source, 4, 4, 2, 2, dest));
  EXPECT_EQ(dest, (PixelArray{source[5], source[7], source[13], source[15]}));

  ASSERT_TRUE(resampler.ScaleAverage(source, 4, 4, 2, 2, dest));
  // Result (2, 1): columns 3-4, rows 1-2.
  auto p = [&](int c, int r) { return static_cast<std::uint32_t>(source[(r - 1) * 4 + c - 1]); };
  for (int shift : {0, 8, 16}) {
    auto ch = [&](int c, int r) { return static_cast<int>((p(c, r) >> shift) & 0xFF); };
    int expected = (ch(3, 1) + 2 * ch(4, 1) + 2 * ch(3, 2) + 4 * ch(4, 2)) / 9;
    EXPECT_EQ((static_cast<std::uint32_t>(dest[1]) >> shift) & 0xFF,
              static_cast<std::uint32_t>(expected));
  }
}

TEST(Resampler, ThreeToTwoAndTheTruncated127) {
  Resampler resampler;
  PixelArray dest;
  ASSERT_TRUE(
      resampler.ScaleAverage({Rgb(30, 0, 0), Rgb(100, 0, 0), Rgb(201, 0, 0)}, 3, 1, 2, 1, dest));
  EXPECT_EQ(dest, (PixelArray{Rgb(30, 0, 0), Rgb(150, 0, 0)}));  // (2*100 + 2*201) / 4 = 150.5

  // Result pixel 2 takes source pixels 2 and 3 twice each: two samples of 255
  // and two of 0 average to 127.
  ASSERT_TRUE(resampler.ScaleAverage({0, Rgb(255, 255, 255), 0}, 3, 1, 2, 1, dest));
  EXPECT_EQ(dest[1], Rgb(127, 127, 127));
}

TEST(Resampler, EnlargingRepeatsColumns1112) {
  Resampler resampler;
  PixelArray source = {1, 2, 3, 4}, nearest, average;
  ASSERT_TRUE(resampler.ScaleNearest(source, 2, 2, 4, 4, nearest));
  ASSERT_TRUE(resampler.ScaleAverage(source, 2, 2, 4, 4, average));
  PixelArray expected = {1, 1, 1, 2, 1, 1, 1, 2, 1, 1, 1, 2, 3, 3, 3, 4};
  EXPECT_EQ(nearest, expected);
  EXPECT_EQ(average, expected);
}

TEST(Resampler, RefusalsLeaveDestAsItWas) {
  Resampler resampler;
  PixelArray dest = {42};
  struct Case {
    const char* name;
    PixelArray source;
    int sw, sh, nw, nh;
  } cases[] = {
      {"empty source", {}, 0, 0, 2, 2},
      {"short source", {1, 2, 3}, 2, 2, 1, 1},
      {"no new pixels", {1, 2, 3, 4}, 2, 2, 0, 5},
      {"two negative sides", {1, 2, 3, 4}, 2, 2, -2, -2},
      {"past the bound", {1, 2, 3, 4}, 2, 2, 100000, 100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(resampler.ScaleNearest(c.source, c.sw, c.sh, c.nw, c.nh, dest));
    EXPECT_FALSE(resampler.ScaleAverage(c.source, c.sw, c.sh, c.nw, c.nh, dest));
    EXPECT_EQ(dest, PixelArray{42});
  }
}

TEST(Resampler, LargeReductionsStayExact) {
  // 3000 x 3000 samples of 255 per result pixel would overflow 32-bit sums.
  Resampler resampler;
  PixelArray source(static_cast<std::size_t>(6000) * 3000, Rgb(255, 255, 255)), dest;
  ASSERT_TRUE(resampler.ScaleAverage(source, 6000, 3000, 2, 1, dest));
  EXPECT_EQ(dest, (PixelArray{Rgb(255, 255, 255), Rgb(255, 255, 255)}));
}

TEST(Resampler, PixelsBetweenBitmapAndArray) {
  Resampler resampler;
  DibBitmap bitmap;
  PixelArray pixels = {7};
  EXPECT_FALSE(resampler.ReadPixels(bitmap, pixels));
  EXPECT_EQ(pixels, PixelArray{7});

  EXPECT_FALSE(resampler.WritePixels(bitmap, {1, 2, 3}, 2, 2));
  EXPECT_EQ(bitmap.Width(), 0);
  ASSERT_TRUE(resampler.WritePixels(bitmap, {1, 2, 3, 4, 5, 99}, 2, 2));
  EXPECT_EQ(bitmap.BitCount(), 24);
  EXPECT_EQ(bitmap.ReadPixel(1, 0), 2);
  EXPECT_EQ(bitmap.ReadPixel(0, 1), 3);
  ASSERT_TRUE(resampler.ReadPixels(bitmap, pixels));
  EXPECT_EQ(pixels, (PixelArray{1, 2, 3, 4}));

  ASSERT_TRUE(bitmap.Create(3, 1, 8));  // through ReadPixel for table depths
  bitmap.WritePixel(2, 0, 0xFFFFFF);
  ASSERT_TRUE(resampler.ReadPixels(bitmap, pixels));
  EXPECT_EQ(pixels, (PixelArray{0, 0, 0xFFFFFF}));
}

TEST(Resampler, Elements) {
  Resampler resampler;
  PixelArray pixels = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(resampler.GetElement(pixels, 3, 2, 2), 5);
  EXPECT_EQ(resampler.GetElement(pixels, 3, 1, 3), 0);  // past the end
  EXPECT_EQ(resampler.GetElement({}, 3, 1, 1), 0);
  resampler.SetElement(pixels, 3, 3, 1, 30);
  resampler.SetElement(pixels, 3, 1, 9, 99);
  EXPECT_EQ(pixels, (PixelArray{1, 2, 30, 4, 5, 6}));
}

}  // namespace
}  // namespace tessellon
