// Damaged pictures: data cut short or corrupt, and headers declaring more pixels
// than the file could hold at its format's best compression. Every routine that
// decodes says so as a value (DecodeFailure::kDamaged), and the second kind is
// refused from the header alone, before any pixel is allocated.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "crafted_pictures.h"
#include "imaging/image_object.h"
#include "imaging/picture_codecs.h"
#include "imaging/picture_slicing.h"
#include "imaging/resize_pipeline.h"
#include "test_pictures.h"

namespace tessellon {
namespace {

Bytes Encoded(int format, int width = 23, int height = 17) {
  ImageObject image;
  image.Adopt(testing::MakePicture(width, height, testing::Distinct));
  return image.EncodeToBytes(format);
}

// Every routine that decodes pixels refuses `bytes` as damaged; measuring reads
// the size from an intact header (`measures`) or finds the damage there too.
void ExpectDamaged(const Bytes& bytes, bool measures) {
  DecodeFailure why = DecodeFailure::kNone;
  ImageObject image;
  EXPECT_FALSE(image.LoadFromBytes(bytes, &why));
  EXPECT_EQ(why, DecodeFailure::kDamaged);
  EXPECT_EQ(CheckPictureDecodes(bytes), DecodeFailure::kDamaged);
  std::vector<Bytes> strips;
  why = DecodeFailure::kNone;
  EXPECT_FALSE(SlicePicture(bytes, strips, 2, kSliceRows, 1, &why));
  EXPECT_EQ(why, DecodeFailure::kDamaged);
  ResizeFailure resize = ResizeFailure::kBadSize;
  EXPECT_FALSE(ResizePictureChecked(bytes, 5, 3, kResizeAverage, &resize));
  EXPECT_EQ(resize, ResizeFailure::kDamaged);
  const PictureSize size = MeasurePicture(bytes);
  if (measures) {
    EXPECT_GT(size.width, 0);
    EXPECT_EQ(size.failure, DecodeFailure::kNone);
  } else {
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.failure, DecodeFailure::kDamaged);
  }
}

// The offset and length of the last IDAT chunk's data.
void FindIdat(const Bytes& png, std::size_t& at, std::size_t& length) {
  for (std::size_t p = 8; p + 8 <= png.size();) {
    const std::size_t n =
        (std::size_t{png[p]} << 24) | (png[p + 1] << 16) | (png[p + 2] << 8) | png[p + 3];
    if (std::memcmp(png.data() + p + 4, "IDAT", 4) == 0) at = p + 8, length = n;
    p += 12 + n;
  }
}

void FixCrc(Bytes& png, std::size_t dataAt, std::size_t length) {
  uLong crc = crc32(0, png.data() + dataAt - 4, static_cast<uInt>(length + 4));
  for (int i = 0; i < 4; ++i)
    png[dataAt + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
}

// An RLE8 BMP of width x height with two palette entries and `data` as its
// pixel data.
Bytes Rle8Bmp(int width, int height, const Bytes& data) {
  Bytes b(14 + 40 + 8, 0);
  b.reserve(b.size() + data.size());
  b[0] = 'B', b[1] = 'M';
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(2, static_cast<std::uint32_t>(b.size() + data.size()));
  put32(10, static_cast<std::uint32_t>(b.size()));
  put32(14, 40), put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  b[26] = 1, b[28] = 8, b[30] = 1;  // one plane, 8 bits, RLE8
  put32(34, static_cast<std::uint32_t>(data.size())), put32(46, 2);
  put32(58, 0x00FFFFFF);  // palette: black, white
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

TEST(Damage, DataCutShortOrCorruptIsDamagedInEveryFormat) {
  const Bytes jpeg = Encoded(kEncodeJpeg);
  const Bytes png = Encoded(kEncodePng);
  std::size_t idat = 0, idatLength = 0;
  FindIdat(png, idat, idatLength);
  ASSERT_GT(idatLength, 8u);
  Bytes pngBadCrc = png;
  pngBadCrc[idat + idatLength / 2] ^= 0x55;
  // The deflate stream's own checksum (its last 4 bytes) wrong, the chunk's CRC
  // made right: only the decoder's warning tells.
  Bytes pngBadAdler = png;
  pngBadAdler[idat + idatLength - 1] ^= 0x01;
  FixCrc(pngBadAdler, idat, idatLength);
  const Bytes gif = Encoded(kEncodeGif);
  const Bytes bmp = Encoded(kEncodeBmp);
  // Two whole rows, then a third that ends after 2 of its 4 pixels, no end mark.
  const Bytes rle = Rle8Bmp(4, 3, {4, 1, 0, 0, 4, 0, 0, 0, 2, 1});
  // The strip's offset moved to 10 bytes before the end of the file.
  Bytes tiffPastTheEnd =
      testing::UncompressedTiff(testing::MakePicture(4, 3, testing::Distinct), 1);
  const std::uint8_t stripOffsets[] = {0x01, 0x11, 0x00, 0x04, 0, 0, 0, 1};
  auto entry = std::search(tiffPastTheEnd.begin(), tiffPastTheEnd.end(), std::begin(stripOffsets),
                           std::end(stripOffsets));
  ASSERT_NE(entry, tiffPastTheEnd.end());
  const std::uint32_t late = static_cast<std::uint32_t>(tiffPastTheEnd.size() - 10);
  for (int i = 0; i < 4; ++i) entry[8 + i] = static_cast<std::uint8_t>(late >> (24 - 8 * i));
  struct Case {
    const char* name;
    Bytes bytes;
    bool measures;
  } cases[] = {
      {"JPEG cut short", Bytes(jpeg.begin(), jpeg.end() - 40), true},
      {"PNG cut inside its image data", Bytes(png.begin(), png.begin() + idat + idatLength / 2),
       true},
      {"PNG with a bad CRC in its image data", pngBadCrc, true},
      {"PNG with a bad deflate checksum", pngBadAdler, true},
      {"GIF cut inside its frame", Bytes(gif.begin(), gif.end() - 30), true},
      {"BMP cut inside its rows", Bytes(bmp.begin(), bmp.end() - 10), false},
      {"RLE8 BMP ending inside its last row", rle, true},
      {"TIFF strip running past the end of the file", tiffPastTheEnd, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectDamaged(c.bytes, c.measures);
  }
  // The whole RLE picture, with its end mark, decodes.
  ImageObject whole;
  EXPECT_TRUE(whole.LoadFromBytes(Rle8Bmp(4, 3, {4, 1, 0, 0, 4, 0, 0, 0, 4, 1, 0, 1})));
}

// A few hundred bytes declaring 11000 x 12000 (or, for PNG, 8000 x 8000, within
// the pixel bound) are refused from the header, before the pixels are allocated.
TEST(Damage, HeadersDeclaringMoreThanTheFileCanHoldAreDamaged) {
  const Bytes jpeg = testing::WithJpegFrameSize(Encoded(kEncodeJpeg, 16, 16), 11000, 12000);
  EXPECT_LT(jpeg.size(), 1000u);

  // 43 bytes: screen and frame of 11000 x 12000, two colours, ten bytes of codes.
  Bytes gif = {'G', 'I',  'F',  '8',  '9',  'a',  0xF8, 0x2A, 0xE0, 0x2E, 0x80, 0,    0,    0, 0,
               0,   255,  255,  255,  0x2C, 0,    0,    0,    0,    0xF8, 0x2A, 0xE0, 0x2E, 0, 2,
               10,  0x84, 0x8F, 0xA9, 0xCB, 0xED, 0x0F, 0xA3, 0x9C, 0xB4, 0xDA, 0,    0x3B};
  ASSERT_EQ(gif.size(), 43u);

  Bytes png = Encoded(kEncodePng, 1, 1);
  for (int i = 0; i < 2; ++i) {  // 8000 x 8000 in IHDR, its CRC made right
    png[16 + 4 * i] = 0, png[17 + 4 * i] = 0, png[18 + 4 * i] = 0x1F, png[19 + 4 * i] = 0x40;
  }
  FixCrc(png, 16, 13);

  Bytes rle = Rle8Bmp(10000, 10000, Bytes(200, 0));
  const ArgbPixels pixels = testing::MakePicture(4, 3, testing::Distinct);
  for (const Bytes& bytes :
       {jpeg, gif, png, rle, testing::UncompressedTiff(pixels, 1, 8000, 8000)}) {
    SCOPED_TRACE(bytes.size());
    ExpectDamaged(bytes, false);
  }
}

// The bounds leave room for the best real compression: large pictures of one
// colour, the most compressible there are, decode in every format.
TEST(Damage, PicturesOfOneColourAreNotMistakenForDamage) {
  ImageObject image;
  image.Adopt(testing::MakePicture(1500, 1500, [](int, int) { return 0xFF336699u; }));
  for (int format = kEncodeBmp; format <= kEncodePng; ++format) {
    SCOPED_TRACE(format);
    const Bytes bytes = image.EncodeToBytes(format);
    ImageObject decoded;
    DecodeFailure why = DecodeFailure::kNone;
    EXPECT_TRUE(decoded.LoadFromBytes(bytes, &why)) << static_cast<int>(why);
    EXPECT_EQ(MeasurePicture(bytes).width, 1500);
    EXPECT_EQ(CheckPictureDecodes(bytes), DecodeFailure::kNone);
  }
}

}  // namespace
}  // namespace tessellon
