// Strips in PNG, JPEG and WebP: the default keeps today's PNG bytes, lossy
// strips decode to the right size and close to the source (PSNR over the RGB
// channels, computed here), lossless WebP gives every pixel back, and the
// names, extensions and MIME types that go with each format.

#include "imaging/strip_format.h"

#include <gtest/gtest.h>
#include <webp/decode.h>

#include <cmath>
#include <cstring>

#include "imaging/image_object.h"
#include "imaging/picture_codecs.h"
#include "imaging/picture_slicing.h"
#include "imaging/png_coding_choice.h"
#include "imaging/png_encoder.h"
#include "test_pictures.h"

namespace tessellon {
namespace {

// A smooth picture, as a photo's gradients are: soft waves in each channel.
// With `alpha`, the right quarter fades out, so that alpha has to survive.
std::uint32_t Smooth(int x, int y, bool alpha) {
  auto wave = [](double v) { return static_cast<std::uint32_t>(127.5 + 127.5 * std::sin(v)); };
  const std::uint32_t a = alpha && x >= 150 ? static_cast<std::uint32_t>(255 - (x - 150) * 4) : 255;
  return a << 24 | wave(x / 37.0) << 16 | wave(y / 23.0 + 1) << 8 | wave((x + y) / 51.0 + 2);
}

ArgbPixels SmoothPicture(int width, int height, bool alpha) {
  return testing::MakePicture(width, height, [alpha](int x, int y) { return Smooth(x, y, alpha); });
}

// WebP has no decoder in the program: libwebp's own, into ARGB words.
bool DecodeWebp(const Bytes& bytes, ArgbPixels& out) {
  int width = 0, height = 0;
  if (!WebPGetInfo(bytes.data(), bytes.size(), &width, &height)) return false;
  if (!AllocateArgb(out, width, height)) return false;
  // ARGB words in memory are blue, green, red, alpha bytes.
  return WebPDecodeBGRAInto(bytes.data(), bytes.size(), reinterpret_cast<std::uint8_t*>(out.Row(0)),
                            static_cast<std::size_t>(width) * height * 4, width * 4) != nullptr;
}

// PSNR in dB of the RGB channels of `decoded` against rows from `top` of
// `source`, both laid over white first (JPEG has no alpha).
double Psnr(const ArgbPixels& source, int top, const ArgbPixels& decoded) {
  double squares = 0;
  for (int y = 0; y < decoded.height; ++y) {
    for (int x = 0; x < decoded.width; ++x) {
      const std::uint32_t a = FlattenOnWhite(source.Row(top + y)[x]);
      const std::uint32_t b = FlattenOnWhite(decoded.Row(y)[x]);
      for (int shift = 0; shift <= 16; shift += 8) {
        const double d = static_cast<double>((a >> shift) & 0xFF) - ((b >> shift) & 0xFF);
        squares += d * d;
      }
    }
  }
  const double mse = squares / (3.0 * decoded.width * decoded.height);
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

Bytes AsBmp(const ArgbPixels& picture) { return EncodeBmp32(picture); }

// Slices the 200 x 600 smooth picture into 3 strips of 200 x 200.
std::vector<Bytes> SliceSmooth(const ArgbPixels& source, const StripFormat& format,
                               StripSample* sample = nullptr) {
  std::vector<Bytes> strips;
  const std::vector<StripRect> layout = StripLayout(source.width, source.height, 3, kSliceRows);
  EXPECT_TRUE(SlicePicture(AsBmp(source), strips, layout, kSliceRows, 2, nullptr, format, sample));
  return strips;
}

TEST(StripFormats, LossyStripsDecodeToTheirSizeAndCloseToTheSource) {
  // 35 dB is where a smooth picture stops showing visible blocks or blur;
  // at quality 85 both formats measure 40 dB and more on this picture.
  const struct {
    StripFormat format;
    double leastPsnr;
  } cases[] = {{{StripEncoding::kJpeg, 85, false}, 38},
               {{StripEncoding::kJpeg, 95, false}, 40},  // 4:4:4 from quality 90
               {{StripEncoding::kWebp, 85, false}, 38},
               {{StripEncoding::kJpeg, 20, false}, 28}};
  for (bool alpha : {false, true}) {
    const ArgbPixels source = SmoothPicture(200, 600, alpha);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(StripEncodingName(c.format.encoding)) + " q" +
                   std::to_string(c.format.quality) + (alpha ? " alpha" : ""));
      const std::vector<Bytes> strips = SliceSmooth(source, c.format);
      ASSERT_EQ(strips.size(), 3u);
      for (int i = 0; i < 3; ++i) {
        ArgbPixels decoded;
        if (c.format.encoding == StripEncoding::kJpeg) {
          ASSERT_EQ(SniffPictureFormat(strips[i].data(), strips[i].size()), PictureFormat::kJpeg);
          ASSERT_TRUE(DecodeJpeg(strips[i].data(), strips[i].size(), decoded));
        } else {
          ASSERT_TRUE(DecodeWebp(strips[i], decoded));
          // Lossy WebP keeps alpha losslessly beside its colours.
          for (int x = 0; x < 200; x += 7) {
            ASSERT_EQ(decoded.Row(50)[x] >> 24, source.Row(200 * i + 50)[x] >> 24) << x;
          }
        }
        ASSERT_EQ(decoded.width, 200);
        ASSERT_EQ(decoded.height, 200);
        EXPECT_GE(Psnr(source, 200 * i, decoded), c.leastPsnr) << "strip " << i;
      }
    }
  }
}

TEST(StripFormats, LosslessWebpGivesEveryPixelBack) {
  // Distinct colours, a fading alpha, and colour under fully transparent pixels.
  const ArgbPixels source = testing::MakePicture(120, 300, [](int x, int y) {
    const std::uint32_t a = x < 40 ? 255u : (x < 80 ? static_cast<std::uint32_t>(x * 3) : 0u);
    return a << 24 | (testing::Distinct(x, y) & 0xFFFFFF);
  });
  std::vector<Bytes> strips;
  ASSERT_TRUE(SlicePicture(AsBmp(source), strips, 2, kSliceRows, 0, nullptr,
                           {StripEncoding::kWebp, 85, true}));
  ASSERT_EQ(strips.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    ArgbPixels decoded;
    ASSERT_TRUE(DecodeWebp(strips[i], decoded));
    ASSERT_EQ(decoded.width, 120);
    ASSERT_EQ(decoded.height, 150);
    for (int y = 0; y < 150; ++y) {
      ASSERT_EQ(std::memcmp(decoded.Row(y), source.Row(150 * i + y), 120 * 4), 0) << i << "," << y;
    }
  }
}

TEST(StripFormats, PngIsTheDefaultAndKeepsTodaysBytes) {
  const ArgbPixels source = SmoothPicture(200, 600, true);
  const Bytes picture = AsBmp(source);
  std::vector<Bytes> unchosen, png;
  ASSERT_TRUE(SlicePicture(picture, unchosen, 3, kSliceRows));
  ASSERT_TRUE(SlicePicture(picture, png, 3, kSliceRows, 0, nullptr, StripFormat{}));
  ASSERT_EQ(unchosen, png);
  // Each strip is exactly what the PNG encoder writes for its rows, the first
  // strip's coding shared by the others (png_coding_choice.h).
  std::vector<ArgbPixels> rows(3);
  PngCodingMemo memo;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(AllocateArgb(rows[i], 200, 200));
    std::memcpy(rows[i].Row(0), source.Row(200 * i), 200 * 200 * 4);
    EXPECT_EQ(png[i], EncodePng(rows[i], DefaultPngOptions(), {&memo, i == 0})) << i;
    if (i == 0) memo.Close();
  }
}

TEST(StripFormats, OneStripIsMeasuredAlsoAsPngForTheComparison) {
  const ArgbPixels source = SmoothPicture(200, 600, false);
  const std::vector<Bytes> png = SliceSmooth(source, StripFormat{});
  StripSample sample;
  const std::vector<Bytes> webp = SliceSmooth(source, {StripEncoding::kWebp, 85, false}, &sample);
  ASSERT_EQ(webp.size(), 3u);
  EXPECT_EQ(sample.index, 1);  // the middle strip
  EXPECT_EQ(sample.bytes, static_cast<std::int64_t>(webp[1].size()));
  // The strip encoded as PNG on its own, as a PNG slice would within 1 %.
  ArgbPixels rows;
  ASSERT_TRUE(AllocateArgb(rows, 200, 200));
  std::memcpy(rows.Row(0), source.Row(200), 200 * 200 * 4);
  EXPECT_EQ(sample.pngBytes, static_cast<std::int64_t>(EncodePng(rows).size()));
  EXPECT_NEAR(static_cast<double>(sample.pngBytes), static_cast<double>(png[1].size()),
              0.01 * static_cast<double>(png[1].size()));
  EXPECT_LT(sample.bytes, sample.pngBytes);

  // PNG needs no comparison: nothing is encoded twice.
  StripSample none;
  SliceSmooth(source, StripFormat{}, &none);
  EXPECT_EQ(none.index, -1);
}

// Lossy WebP may flatten the colour under fully transparent pixels in the
// strip it encodes (older libwebp releases do); the sample's PNG is still
// measured on the strip as it was cut.
TEST(StripFormats, TheSampleIsMeasuredOnTheStripAsCut) {
  const ArgbPixels source = testing::MakePicture(200, 600, [](int x, int y) {
    if (x < 100) return Smooth(x, y, false);
    // Noise under full transparency: invisible, and costly for PNG.
    return static_cast<std::uint32_t>((x * 7919u + y * 104729u) * 2654435761u) >> 8;
  });
  const std::vector<Bytes> png = SliceSmooth(source, StripFormat{});
  StripSample sample;
  SliceSmooth(source, {StripEncoding::kWebp, 85, false}, &sample);
  ASSERT_EQ(sample.index, 1);
  // The strip encoded as PNG on its own, as a PNG slice would within 1 %.
  ArgbPixels rows;
  ASSERT_TRUE(AllocateArgb(rows, 200, 200));
  std::memcpy(rows.Row(0), source.Row(200), 200 * 200 * 4);
  EXPECT_EQ(sample.pngBytes, static_cast<std::int64_t>(EncodePng(rows).size()));
  EXPECT_NEAR(static_cast<double>(sample.pngBytes), static_cast<double>(png[1].size()),
              0.01 * static_cast<double>(png[1].size()));
}

TEST(StripFormats, NamesExtensionsAndMimeTypes) {
  const struct {
    StripEncoding encoding;
    const char* name;
    const char* extension;
    const char* mime;
  } cases[] = {{StripEncoding::kPng, "png", ".png", "image/png"},
               {StripEncoding::kJpeg, "jpeg", ".jpg", "image/jpeg"},
               {StripEncoding::kWebp, "webp", ".webp", "image/webp"}};
  for (const auto& c : cases) {
    StripFormat format;
    format.encoding = c.encoding;
    EXPECT_STREQ(StripEncodingName(c.encoding), c.name);
    EXPECT_EQ(StripEncodingFromName(c.name), c.encoding);
    EXPECT_STREQ(StripExtension(format), c.extension);
    EXPECT_STREQ(StripMimeType(format), c.mime);
    // The bytes announce the same type.
    const Bytes bytes = EncodeStrip(SmoothPicture(16, 16, false), format);
    EXPECT_EQ(SniffedMimeType(bytes.data(), bytes.size()), c.mime);
  }
  EXPECT_EQ(StripEncodingFromName("JPG"), StripEncoding::kJpeg);
  EXPECT_EQ(StripEncodingFromName("gif"), std::nullopt);
  EXPECT_EQ(StripEncodingFromName(""), std::nullopt);
  const Bytes bmp = AsBmp(SmoothPicture(4, 4, false));
  EXPECT_EQ(SniffedMimeType(bmp.data(), bmp.size()), "image/bmp");
  const Bytes text = {'h', 'e', 'l', 'l', 'o'};
  EXPECT_EQ(SniffedMimeType(text.data(), text.size()), "");
}

TEST(StripFormats, SidesBeyondTheFormatsBoundAreRefused) {
  ArgbPixels tall;
  ASSERT_TRUE(AllocateArgb(tall, 1, 16384));
  std::memset(tall.Row(0), 0xFF, 16384 * 4);
  EXPECT_TRUE(EncodeStrip(tall, {StripEncoding::kWebp, 85, false}).empty());
  EXPECT_TRUE(EncodeStrip(tall, {StripEncoding::kWebp, 85, true}).empty());
  EXPECT_FALSE(EncodeStrip(tall, {StripEncoding::kJpeg, 85, false}).empty());
  EXPECT_EQ(LongestStripSide({StripEncoding::kWebp, 85, false}), 16383);
}

}  // namespace
}  // namespace tessellon
