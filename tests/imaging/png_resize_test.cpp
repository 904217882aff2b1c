// The resize straight to PNG against the way the window's resized copy was made
// before: the 24-bit BMP result decoded again and encoded by the PNG encoder.
// The file must be the same, byte for byte (so the pixels are the same, alpha
// laid over white), and a picture that cannot be resized must fail the same way.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "imaging/image_object.h"
#include "imaging/png_encoder.h"
#include "imaging/png_resize_sink.h"
#include "imaging/resize_pipeline.h"
#include "test_pictures.h"

namespace tessellon {
namespace {

using testing::MakePicture;
using testing::Noise;

Bytes Encode(ArgbPixels picture, int format) {
  ImageObject image;
  image.Adopt(std::move(picture));
  return image.EncodeToBytes(format);
}

// The copy as it was made through the BMP.
std::optional<Bytes> ThroughBmp(const Bytes& picture, int width, int height, int method) {
  std::optional<Bytes> bmp = ResizePictureChecked(picture, width, height, method);
  ImageObject resized;
  if (!bmp || !resized.LoadFromBytes(*bmp)) return std::nullopt;
  return EncodePng(resized.Pixels());
}

TEST(PngResize, GivesTheBmpResultEncodedByteForByte) {
  struct Picture {
    const char* name;
    Bytes bytes;
  } pictures[] = {
      {"PNG with alpha",
       Encode(MakePicture(37, 300, [](int x, int y) { return Noise(x, y, true); }), kEncodePng)},
      // Tall enough to be decoded on a thread of its own, in bands.
      {"JPEG, streamed",
       Encode(MakePicture(40, 3000, [](int x, int y) { return Noise(x / 4, y / 4, false); }),
              kEncodeJpeg)},
      // Few colours: the PNG is a palette one.
      {"GIF of flat stripes",
       Encode(MakePicture(64, 64, [](int, int y) { return y < 32 ? 0xFFFF0000u : 0xFF0000FFu; }),
              kEncodeGif)},
  };
  struct Size {
    int width, height;
  } sizes[] = {{20, 150}, {37, 300}, {1, 1}, {90, 7}};
  for (const Picture& picture : pictures) {
    for (const Size& size : sizes) {
      for (int method : {kResizeNearest, kResizeAverage}) {
        SCOPED_TRACE(std::string(picture.name) + " to " + std::to_string(size.width) + " x " +
                     std::to_string(size.height) + (method == kResizeNearest ? " nearest" : ""));
        const std::optional<Bytes> expected =
            ThroughBmp(picture.bytes, size.width, size.height, method);
        ASSERT_TRUE(expected.has_value());
        const std::optional<Bytes> png =
            ResizePictureToPng(picture.bytes, size.width, size.height, method);
        ASSERT_TRUE(png.has_value());
        EXPECT_TRUE(*png == *expected);
      }
    }
  }
}

// The copy has no alpha: what was transparent is white, what was translucent
// is laid over white, and opaque colours stay as they were.
TEST(PngResize, AlphaIsLaidOverWhite) {
  const std::uint32_t colours[] = {0x00FF0000u, 0x80000000u, 0xFF1020F0u, 0x40336699u};
  const Bytes picture =
      Encode(MakePicture(4, 2, [&](int x, int) { return colours[x]; }), kEncodePng);
  const std::optional<Bytes> png = ResizePictureToPng(picture, 4, 2, kResizeNearest);
  ASSERT_TRUE(png.has_value());
  ImageObject decoded;
  ASSERT_TRUE(decoded.LoadFromBytes(*png));
  ASSERT_EQ(decoded.Width(), 4);
  for (int x = 0; x < 4; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(decoded.Pixels().Row(1)[x], 0xFF000000u | FlattenOnWhite(colours[x]));
  }
}

TEST(PngResize, FailuresAreToldApartAsForTheBmp) {
  const Bytes jpeg =
      Encode(MakePicture(40, 3000, [](int x, int y) { return Noise(x, y, false); }), kEncodeJpeg);
  const Bytes png = Encode(MakePicture(40, 600, testing::Distinct), kEncodePng);
  struct Case {
    const char* name;
    Bytes picture;
    int width, height;
    ResizeFailure expected;
  } cases[] = {
      {"JPEG cut short", Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() * 2 / 3), 20, 1500,
       ResizeFailure::kDamaged},
      {"PNG cut short", Bytes(png.begin(), png.begin() + png.size() / 2), 20, 300,
       ResizeFailure::kDamaged},
      {"no picture", Bytes{'n', 'o'}, 4, 4, ResizeFailure::kNotAPicture},
      {"no bytes", Bytes(), 4, 4, ResizeFailure::kNotAPicture},
      {"no width", png, 0, 4, ResizeFailure::kBadSize},
      {"past the bound", png, 1 << 15, 1 << 15, ResizeFailure::kBadSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResizeFailure failure = ResizeFailure::kWriteFailed;
    EXPECT_FALSE(ResizePictureToPng(c.picture, c.width, c.height, kResizeAverage, &failure));
    EXPECT_EQ(failure, c.expected);
  }
}

}  // namespace
}  // namespace tessellon
