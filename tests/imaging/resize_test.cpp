// The resize pipeline end to end: formats in, the fixed 24-bit BMP layout out.

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#endif

#include <optional>

#include "imaging/image_object.h"
#include "imaging/resize_pipeline.h"
#include "test_pictures.h"

namespace tessellon {
namespace {

using testing::Le16;
using testing::Le32;

// The pixel (x, y) of a 24-bit bottom-up BMP as 0xRRGGBB.
std::uint32_t BmpPixel(const Bytes& bmp, int x, int y) {
  int w = static_cast<int>(Le32(bmp, 18)), h = static_cast<int>(Le32(bmp, 22));
  std::size_t stride = ((24 * w + 31) / 32) * 4;
  std::size_t at = 54 + stride * (h - 1 - y) + 3 * x;
  return bmp[at + 2] << 16 | bmp[at + 1] << 8 | bmp[at];
}

void ExpectLayout(const Bytes& bmp, int w, int h) {
  ASSERT_GE(bmp.size(), 54u);
  std::size_t stride = ((24 * w + 31) / 32) * 4;
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(Le32(bmp, 2), bmp.size());
  EXPECT_EQ(bmp.size(), 54 + stride * h);
  EXPECT_EQ(Le32(bmp, 10), 54u);
  EXPECT_EQ(Le32(bmp, 14), 40u);
  EXPECT_EQ(static_cast<int>(Le32(bmp, 18)), w);
  EXPECT_EQ(static_cast<int>(Le32(bmp, 22)), h);
  EXPECT_EQ(Le16(bmp, 28), 24u);
  EXPECT_EQ(Le32(bmp, 30), 0u);
}

TEST(ResizePicture, FailuresGiveTheOneBlackPixel) {
  Bytes expected = {0x42, 0x4D, 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  40,
                    0,    0,    0,  1, 0, 0, 0, 1, 0, 0, 0,  1, 0, 24, 0};
  expected.resize(58, 0);
  ImageObject image;
  image.Adopt(testing::MakePicture(4, 4, testing::Distinct));
  Bytes png = image.EncodeToBytes(kEncodePng);
  EXPECT_EQ(ResizePicture(Bytes(), 10, 10, 1), expected);
  EXPECT_EQ(ResizePicture(Bytes{'n', 'o'}, 10, 10, 1), expected);
  EXPECT_EQ(ResizePicture(png, 0, 10, 1), expected);
  EXPECT_EQ(ResizePicture(png, -3, -3, 1), expected);
  EXPECT_EQ(ResizePicture(png, 1 << 15, 1 << 15, 0), expected);
}

TEST(ResizePicture, TheCheckedFormSaysWhyItGaveNothing) {
  ImageObject image;
  image.Adopt(testing::MakePicture(4, 4, testing::Distinct));
  Bytes png = image.EncodeToBytes(kEncodePng);
  Bytes jpeg = image.EncodeToBytes(kEncodeJpeg);
  struct Case {
    const char* name;
    Bytes picture;
    std::int32_t width, height;
    ResizeFailure failure;
  } cases[] = {
      {"empty bytes", Bytes(), 10, 10, ResizeFailure::kNotAPicture},
      {"no picture", Bytes{'n', 'o'}, 10, 10, ResizeFailure::kNotAPicture},
      {"JPEG cut short", Bytes(jpeg.begin(), jpeg.end() - 20), 10, 10, ResizeFailure::kDamaged},
      {"zero width", png, 0, 10, ResizeFailure::kBadSize},
      {"negative sides", png, -3, -3, ResizeFailure::kBadSize},
      {"past the bound", png, 1 << 15, 1 << 15, ResizeFailure::kBadSize},
      {"bad size before no picture", Bytes(), 0, 0, ResizeFailure::kBadSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResizeFailure failure = ResizeFailure::kNoMemory;
    EXPECT_FALSE(ResizePictureChecked(c.picture, c.width, c.height, 1, &failure).has_value());
    EXPECT_EQ(failure, c.failure);
  }
  // One pixel is a picture here, not a failure.
  std::optional<Bytes> one = ResizePictureChecked(png, 1, 1, 1);
  ASSERT_TRUE(one.has_value());
  ExpectLayout(*one, 1, 1);
  EXPECT_EQ(*one, ResizePicture(png, 1, 1, 1));
}

TEST(ResizePicture, OwnSizeKeepsEveryColourFromEveryLosslessFormat) {
  ImageObject image;
  image.Adopt(testing::MakePicture(6, 5, testing::Distinct));
  for (int format : {kEncodeBmp, kEncodeGif, kEncodeTiff, kEncodePng}) {
    SCOPED_TRACE(format);
    for (int method : {0, 1}) {
      Bytes bmp = ResizePicture(image.EncodeToBytes(format), 6, 5, method);
      ExpectLayout(bmp, 6, 5);
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
          EXPECT_EQ(BmpPixel(bmp, x, y), testing::Distinct(x, y) & 0xFFFFFF);
    }
  }
}

TEST(ResizePicture, AveragingWeightsAndEnlarging) {
  ImageObject image;
  image.Adopt(testing::MakePicture(2, 2, [](int x, int y) {
    const std::uint32_t c[2][2] = {{0xFF000000, 0xFF090909}, {0xFF121212, 0xFF2D2D2D}};
    return c[y][x];
  }));
  Bytes png = image.EncodeToBytes(kEncodePng);
  Bytes one = ResizePicture(png, 1, 1, 1);
  ExpectLayout(one, 1, 1);
  // (0 + 2*9 + 2*18 + 4*45) / 9 = 26
  EXPECT_EQ(BmpPixel(one, 0, 0), 0x1A1A1Au);

  Bytes four = ResizePicture(png, 4, 4, 1);
  ExpectLayout(four, 4, 4);
  const int from[4] = {0, 0, 0, 1};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(BmpPixel(four, x, y), image.Pixels().Row(from[y])[from[x]] & 0xFFFFFF);
}

TEST(ResizePicture, TransparentPixelsBecomeWhite) {
  ImageObject image;
  image.Adopt(testing::MakePicture(2, 1, [](int x, int) { return x ? 0x80000000u : 0x00123456u; }));
  Bytes bmp = ResizePicture(image.EncodeToBytes(kEncodePng), 2, 1, 0);
  EXPECT_EQ(BmpPixel(bmp, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(BmpPixel(bmp, 1, 0), 0x7F7F7Fu);  // black at half alpha over white
}

// Address-space limits and the sanitizers' shadow memory do not mix.
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Limits the process to what it uses now and `spare` bytes more, resizes, and
// exits 0 when the result is the one black pixel.
[[noreturn]] void ResizeWithLittleMemory(const Bytes& picture, int width, int height, int method,
                                         std::int64_t spare) {
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  rlim_t used = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
  rlimit limit{used + static_cast<rlim_t>(spare), RLIM_INFINITY};
  setrlimit(RLIMIT_AS, &limit);
  std::_Exit(ResizePicture(picture, width, height, method).size() == 58 ? 0 : 1);
}

TEST(ResizePictureDeathTest, RunningOutOfMemoryGivesTheBlackPixelNotACrash) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ImageObject image;
  image.Adopt(testing::MakePicture(1, 1, testing::Distinct));
  Bytes png = image.EncodeToBytes(kEncodePng);
  // The widest result allowed, with room for its pixel array and little more: the
  // scalers' own tables must fail quietly instead of throwing out of the module.
  for (int method : {0, 1}) {
    EXPECT_EXIT(ResizeWithLittleMemory(png, 1 << 27, 1, method, std::int64_t{900} << 20),
                ::testing::ExitedWithCode(0), "")
        << method;
  }
}
#endif

}  // namespace
}  // namespace tessellon
