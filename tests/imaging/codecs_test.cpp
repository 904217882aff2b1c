// Every format decodes to known colours, the lossless encoders round-trip exactly,
// and the BMP reader takes every variant a BMP file comes in.

#include <gtest/gtest.h>

#include <cstring>

#include "imaging/image_object.h"
#include "imaging/picture_codecs.h"
#include "imaging/png_encoder.h"
#include "test_pictures.h"

namespace tessellon {
namespace {

using testing::Distinct;
using testing::MakePicture;

bool SamePixels(const ArgbPixels& a, const ArgbPixels& b) {
  return a.width == b.width && a.height == b.height &&
         std::memcmp(a.pixels.get(), b.pixels.get(),
                     static_cast<std::size_t>(a.width) * a.height * 4) == 0;
}

TEST(Codecs, LosslessEncodersRoundTripExactly) {
  // Opaque and translucent pixels; at most 256 colours so that GIF keeps them too.
  ArgbPixels picture = MakePicture(13, 7, [](int x, int y) {
    std::uint32_t alpha = (x + y) % 3 == 0 ? 0xFF : (x % 2 ? 0x80 : 0xFF);
    return (alpha << 24) | (Distinct(x, y) & 0xFFFFFF);
  });
  ImageObject image;
  image.Adopt(MakePicture(13, 7, [&](int x, int y) { return picture.Row(y)[x]; }));
  for (int format : {kEncodeBmp, kEncodeTiff, kEncodePng}) {
    SCOPED_TRACE(format);
    Bytes encoded = image.EncodeToBytes(format);
    ImageObject decoded;
    ASSERT_TRUE(decoded.LoadFromBytes(encoded));
    EXPECT_TRUE(SamePixels(decoded.Pixels(), picture)) << format;
  }
  // GIF keeps colours exactly but only on/off transparency.
  ImageObject opaque;
  opaque.Adopt(MakePicture(13, 7, Distinct));
  ImageObject gif;
  ASSERT_TRUE(gif.LoadFromBytes(opaque.EncodeToBytes(kEncodeGif)));
  EXPECT_TRUE(SamePixels(gif.Pixels(), opaque.Pixels()));
}

TEST(Codecs, EveryPngFilterAndBackendRoundTrips) {
  ArgbPixels picture =
      MakePicture(31, 9, [](int x, int y) { return Distinct(x, y) ^ ((x * y) << 24); });
  for (PngBackend backend : {PngBackend::kLibpng, PngBackend::kLibdeflate}) {
    for (int filter = 0; filter <= 5; ++filter) {
      SCOPED_TRACE(filter);
      Bytes png = EncodePng(picture, {backend, static_cast<PngFilter>(filter), 6});
      ArgbPixels decoded;
      ASSERT_TRUE(DecodePng(png.data(), png.size(), decoded));
      EXPECT_TRUE(SamePixels(decoded, picture));
    }
  }
}

TEST(Codecs, PngRowsWiderThanAMillionPixels) {
  // Past libpng's default width limit; long pictures cut into columns, or very
  // wide strips, reach it.
  ArgbPixels picture = MakePicture(1000003, 2, [](int x, int y) { return Distinct(x % 251, y); });
  for (PngBackend backend : {PngBackend::kLibpng, PngBackend::kLibdeflate}) {
    Bytes png = EncodePng(picture, {backend, PngFilter::kAverage, 1});
    ArgbPixels decoded;
    ASSERT_TRUE(DecodePng(png.data(), png.size(), decoded));
    EXPECT_TRUE(SamePixels(decoded, picture));
  }
}

TEST(Codecs, GifWithManyColoursAndTransparency) {
  ImageObject image;
  image.Adopt(MakePicture(40, 40, [](int x, int y) {
    return x < 2 ? 0u : 0xFF000000u | (x * 6) << 16 | (y * 6) << 8 | 0x33;  // 1400+ colours
  }));
  ImageObject gif;
  ASSERT_TRUE(gif.LoadFromBytes(image.EncodeToBytes(kEncodeGif)));
  EXPECT_EQ(gif.Pixels().Row(5)[0], 0u);  // transparent stays transparent
  std::uint32_t p = gif.Pixels().Row(20)[30];
  EXPECT_EQ(p >> 24, 0xFFu);
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 180, 26);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 0x33, 26);
}

TEST(Codecs, JpegKeepsFlatColoursAndLaysAlphaOverWhite) {
  ImageObject image;
  image.Adopt(MakePicture(16, 16, [](int x, int) { return x < 8 ? 0xFFC83214u : 0x00000000u; }));
  Bytes jpeg = image.EncodeToBytes(kEncodeJpeg);
  ASSERT_GE(jpeg.size(), 4u);
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  ImageObject decoded;
  ASSERT_TRUE(decoded.LoadFromBytes(jpeg));
  std::uint32_t left = decoded.Pixels().Row(4)[2], right = decoded.Pixels().Row(4)[13];
  EXPECT_NEAR(static_cast<int>((left >> 16) & 0xFF), 0xC8, 6);
  EXPECT_NEAR(static_cast<int>((left >> 8) & 0xFF), 0x32, 6);
  EXPECT_NEAR(static_cast<int>(left & 0xFF), 0x14, 6);
  EXPECT_GE(right & 0xFF, 250u);  // transparent became white
  EXPECT_GE((right >> 16) & 0xFF, 250u);
}

TEST(Codecs, EncoderNumbersAndEmptyObjects) {
  ImageObject blank;
  ASSERT_TRUE(blank.CreateBlank(10, 10));
  Bytes png = blank.EncodeToBytes(kEncodePng);
  ASSERT_GE(png.size(), 8u);
  EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1A\n", 8), 0);
  EXPECT_TRUE(blank.EncodeToBytes(6).empty());
  EXPECT_TRUE(blank.EncodeToBytes(0).empty());
  ImageObject empty;
  for (int format = 1; format <= 5; ++format) EXPECT_TRUE(empty.EncodeToBytes(format).empty());
  EXPECT_FALSE(blank.CreateBlank(0, 5));
  EXPECT_TRUE(blank.IsEmpty());
}

TEST(Codecs, LoadFailureLeavesTheObjectEmpty) {
  ImageObject image;
  ASSERT_TRUE(image.CreateBlank(3, 3));
  EXPECT_FALSE(image.LoadFromBytes(Bytes()));
  EXPECT_TRUE(image.IsEmpty());
  EXPECT_EQ(image.Width(), 0);
  EXPECT_EQ(image.Height(), 0);
  Bytes text = {'h', 'e', 'l', 'l', 'o'};
  EXPECT_FALSE(image.LoadFromBytes(text));
  EXPECT_TRUE(image.IsEmpty());
}

TEST(Codecs, PngOf300By1200) {
  ImageObject image;
  image.Adopt(MakePicture(300, 1200, Distinct));
  Bytes png = image.EncodeToBytes(kEncodePng);
  ImageObject decoded;
  ASSERT_TRUE(decoded.LoadFromBytes(png));
  EXPECT_EQ(decoded.Width(), 300);
  EXPECT_EQ(decoded.Height(), 1200);
}

TEST(Codecs, DrawToCopiesOneToOneAndClips) {
  ImageObject source, target;
  source.Adopt(MakePicture(4, 4, Distinct));
  ASSERT_TRUE(target.CreateBlank(3, 3));
  source.DrawTo(target, 1, 1, 2, 2, 5, 5);  // only the 2 x 2 corner fits
  EXPECT_EQ(target.Pixels().Row(0)[0], 0u);
  EXPECT_EQ(target.Pixels().Row(1)[1], Distinct(2, 2));
  EXPECT_EQ(target.Pixels().Row(2)[2], Distinct(3, 3));
  EXPECT_EQ(target.Pixels().Row(1)[0], 0u);
}

// ---- BMP variants, written byte by byte ----

struct BmpBuilder {
  Bytes bytes;
  void U8(std::uint32_t v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
  void U16(std::uint32_t v) { U8(v), U8(v >> 8); }
  void U32(std::uint32_t v) { U16(v & 0xFFFF), U16(v >> 16); }
  // File header and a 40-byte info header; the pixel offset is patched by Finish.
  void Start(int width, int height, int bits, std::uint32_t compression,
             std::uint32_t colours = 0) {
    U8('B'), U8('M'), U32(0), U32(0), U32(0);
    U32(40), U32(static_cast<std::uint32_t>(width)), U32(static_cast<std::uint32_t>(height));
    U16(1), U16(bits), U32(compression), U32(0), U32(0), U32(0), U32(colours), U32(0);
  }
  void PixelsStartHere() {
    std::uint32_t at = static_cast<std::uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i) bytes[10 + i] = static_cast<std::uint8_t>(at >> (8 * i));
  }
  void Finish() {
    std::uint32_t size = static_cast<std::uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i) bytes[2 + i] = static_cast<std::uint8_t>(size >> (8 * i));
  }
};

constexpr std::uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF,
                        kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

// Every variant draws the same 3 x 2 picture: top row red, green, blue; bottom
// row white, black, red.
const std::uint32_t kExpected[2][3] = {{kRed, kGreen, kBlue}, {kWhite, kBlack, kRed}};

void Palette(BmpBuilder& b, int entries) {
  const std::uint32_t colours[] = {kRed, kGreen, kBlue, kWhite, kBlack};
  for (int i = 0; i < entries; ++i) {
    std::uint32_t c = i < 5 ? colours[i] : 0;
    b.U8(c), b.U8(c >> 8), b.U8(c >> 16), b.U8(0);
  }
}
// Palette indexes of the picture: red 0, green 1, blue 2, white 3, black 4.
const int kIndex[2][3] = {{0, 1, 2}, {3, 4, 0}};

Bytes Indexed(int bits, bool topDown) {
  BmpBuilder b;
  b.Start(3, topDown ? -2 : 2, bits, 0, bits == 1 ? 0 : 5);
  Palette(b, bits == 1 ? 2 : 5);
  b.PixelsStartHere();
  for (int r = 0; r < 2; ++r) {
    int row = topDown ? r : 1 - r;
    std::uint32_t packed = 0;
    for (int x = 0; x < 3; ++x) {
      int index = kIndex[row][x] % (bits == 1 ? 2 : 5);
      packed |= static_cast<std::uint32_t>(index) << (32 - bits * (x + 1));
    }
    b.U8(packed >> 24), b.U8(packed >> 16), b.U8(packed >> 8), b.U8(packed);
  }
  b.Finish();
  return b.bytes;
}

Bytes Direct(int bits, std::uint32_t compression, bool topDown) {
  BmpBuilder b;
  b.Start(3, topDown ? -2 : 2, bits, compression);
  if (compression == 3) {
    if (bits == 16)
      b.U32(0xF800), b.U32(0x07E0), b.U32(0x001F);  // 5-6-5
    else
      b.U32(0x00FF0000), b.U32(0x0000FF00), b.U32(0x000000FF);
  }
  b.PixelsStartHere();
  for (int r = 0; r < 2; ++r) {
    int row = topDown ? r : 1 - r;
    int written = 0;
    for (int x = 0; x < 3; ++x) {
      std::uint32_t c = kExpected[row][x];
      std::uint32_t red = (c >> 16) & 0xFF, green = (c >> 8) & 0xFF, blue = c & 0xFF;
      if (bits == 24) b.U8(blue), b.U8(green), b.U8(red), written += 3;
      if (bits == 32) b.U8(blue), b.U8(green), b.U8(red), b.U8(0), written += 4;
      if (bits == 16 && compression == 0)
        b.U16((red >> 3) << 10 | (green >> 3) << 5 | blue >> 3), written += 2;
      if (bits == 16 && compression == 3)
        b.U16((red >> 3) << 11 | (green >> 2) << 5 | blue >> 3), written += 2;
    }
    while (written % 4) b.U8(0), ++written;
  }
  b.Finish();
  return b.bytes;
}

Bytes RunLength(bool four) {
  BmpBuilder b;
  b.Start(3, 2, four ? 4 : 8, four ? 2 : 1, 5);
  Palette(b, 5);
  b.PixelsStartHere();
  if (four) {
    b.U8(2), b.U8(0x34);  // bottom row: white, black (a run of two nibbles)
    b.U8(1), b.U8(0x00);  // red
    b.U8(0), b.U8(0);     // end of line
    b.U8(0), b.U8(3), b.U8(0x01), b.U8(0x20), b.U8(0), b.U8(0);  // literal 0 1 2, padded
  } else {
    b.U8(0), b.U8(3), b.U8(3), b.U8(4), b.U8(0), b.U8(0);  // literal 3 4 0, padded
    b.U8(0), b.U8(0);
    b.U8(1), b.U8(0), b.U8(1), b.U8(1), b.U8(1), b.U8(2);  // runs of one
  }
  b.U8(0), b.U8(1);  // end of picture
  b.Finish();
  return b.bytes;
}

Bytes CoreHeader24() {
  BmpBuilder b;
  b.U8('B'), b.U8('M'), b.U32(0), b.U32(0), b.U32(0);
  b.U32(12), b.U16(3), b.U16(2), b.U16(1), b.U16(24);
  b.PixelsStartHere();
  for (int row = 1; row >= 0; --row) {
    for (int x = 0; x < 3; ++x) {
      std::uint32_t c = kExpected[row][x];
      b.U8(c), b.U8(c >> 8), b.U8(c >> 16);
    }
    for (int i = 0; i < 3; ++i) b.U8(0);
  }
  b.Finish();
  return b.bytes;
}

TEST(BmpReader, AcceptsEveryVariant) {
  struct Case {
    const char* name;
    Bytes file;
  } cases[] = {
      {"1 bit", Indexed(1, false)},
      {"4 bits", Indexed(4, false)},
      {"8 bits", Indexed(8, false)},
      {"8 bits top-down", Indexed(8, true)},
      {"16 bits 5-5-5", Direct(16, 0, false)},
      {"16 bits 5-6-5 bit fields", Direct(16, 3, false)},
      {"24 bits", Direct(24, 0, false)},
      {"24 bits top-down", Direct(24, 0, true)},
      {"32 bits", Direct(32, 0, false)},
      {"32 bits bit fields", Direct(32, 3, true)},
      {"RLE8", RunLength(false)},
      {"RLE4", RunLength(true)},
      {"core header", CoreHeader24()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArgbPixels picture;
    ASSERT_TRUE(DecodeBmp(c.file.data(), c.file.size(), picture));
    ASSERT_EQ(picture.width, 3);
    ASSERT_EQ(picture.height, 2);
    // Measured from the header alone: core header and top-down rows included.
    int width = 0, height = 0;
    ASSERT_TRUE(ReadPictureSize(c.file.data(), c.file.size(), width, height));
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) {
        std::uint32_t expected = kExpected[y][x];
        if (std::string(c.name) == "1 bit") expected = kIndex[y][x] % 2 ? kGreen : kRed;
        EXPECT_EQ(picture.Row(y)[x], expected) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace tessellon
