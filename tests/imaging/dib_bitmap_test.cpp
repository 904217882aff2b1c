// DibBitmap byte layouts, pixel access and loading.

#include "imaging/dib_bitmap.h"

#include <gtest/gtest.h>

#include "imaging/image_object.h"
#include "test_pictures.h"

namespace tessellon {
namespace {

using testing::Le16;
using testing::Le32;

TEST(DibBitmap, LayoutsOfCreatedBitmaps) {
  DibBitmap bitmap;
  ASSERT_TRUE(bitmap.Create(1, 1, 24));
  Bytes one = bitmap.EncodeBmp();
  // The header gives the file size 0x3A = 58 (54 header bytes plus one 3-byte pixel padded to 4)
  // and the pixel offset 0x36 = 54, then a 40-byte info header for a 1 x 1, one-plane, 24-bit
  // picture, zero-filled to 54 bytes.
  Bytes expected = {0x42, 0x4D, 0x3A, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0,  40,
                    0,    0,    0,    1, 0, 0, 0, 1, 0, 0, 0,    1, 0, 24, 0};
  expected.resize(54, 0);
  expected.insert(expected.end(), {0, 0, 0, 0});
  EXPECT_EQ(one, expected);

  ASSERT_TRUE(bitmap.Create(3, 2, 24));
  // Three 24-bit pixels take 9 bytes, rounded up to 12 so each row is whole 4-byte units; two rows
  // make 24 pixel bytes and a 78-byte file.
  EXPECT_EQ(bitmap.Stride(), 12);
  EXPECT_EQ(bitmap.PixelSize(), 24);
  EXPECT_EQ(bitmap.EncodeBmp().size(), 78u);

  ASSERT_TRUE(bitmap.Create(10, 10, 8));
  Bytes eight = bitmap.EncodeBmp();
  // Ten 8-bit pixels pad to a 12-byte row; the 1024-byte table of 256 entries after the 54 header
  // bytes puts the pixels at 1078, and their 120 bytes end the file at 1198.
  EXPECT_EQ(eight.size(), 1198u);
  EXPECT_EQ(Le32(eight, 10), 1078u);
  EXPECT_EQ(Le32(eight, 2), 1198u);
  EXPECT_EQ(bitmap.Stride(), 12);
  EXPECT_EQ(Bytes(eight.begin() + 54, eight.begin() + 1078), Palette256());
  // Table entries 7, 100 and 246 (blue, green, red, 0).
  EXPECT_EQ(Bytes(eight.begin() + 54 + 28, eight.begin() + 54 + 32), (Bytes{0xC0, 0xC0, 0xC0, 0}));
  EXPECT_EQ(Bytes(eight.begin() + 54 + 400, eight.begin() + 54 + 404),
            (Bytes{0x40, 0x80, 0x80, 0}));
  EXPECT_EQ(Bytes(eight.begin() + 54 + 984, eight.begin() + 54 + 988),
            (Bytes{0xF0, 0xFB, 0xFF, 0}));

  ASSERT_TRUE(bitmap.Create(5, 3, 4));
  // Sixteen four-byte entries make a 4-bit table of 64 bytes.
  EXPECT_EQ(bitmap.ColorTableSize(), 64);
  EXPECT_EQ(Bytes(bitmap.ColorTableAddress(), bitmap.ColorTableAddress() + 64), Palette16());
  ASSERT_TRUE(bitmap.Create(5, 3, 1));
  // At one bit a pixel the table has two entries of 8 bytes, and five bits pad to a 4-byte row for
  // each of the 3 rows.
  EXPECT_EQ(bitmap.EncodeBmp().size(), 14u + 40 + 8 + 12);
}

TEST(DibBitmap, TheWidestRowsAllowedHaveTheirFullStride) {
  // 2^26 pixels of 32 bits make a row of 2^31 bits: past 32-bit arithmetic, yet
  // within the picture bound.
  DibBitmap bitmap;
  const int width = 1 << 26;
  ASSERT_TRUE(bitmap.Create(width, 1, 32));
  EXPECT_EQ(bitmap.Stride(), 1 << 28);
  EXPECT_EQ(bitmap.PixelSize(), 1 << 28);
  ASSERT_TRUE(bitmap.WritePixel(width - 1, 0, 0x123456));
  EXPECT_EQ(bitmap.ReadPixel(width - 1, 0), 0x123456);
  // StrideFor takes the row's bit count as a 64-bit value; 2^31 bits are 2^28 bytes, already a
  // multiple of 4.
  EXPECT_EQ(DibBitmap::StrideFor(std::int64_t{width} * 32), 1 << 28);
}

TEST(DibBitmap, RefusedCreationsLeaveItEmpty) {
  DibBitmap bitmap;
  struct Case {
    int width, height, bits;
  } cases[] = {{4, 4, 2}, {0, 4, 24}, {4, -1, 24}, {-4, -4, 24}, {100000, 100000, 24}};
  for (const Case& c : cases) {
    // A valid bitmap is made first so each refusal is seen to clear what was there.
    ASSERT_TRUE(bitmap.Create(2, 2, 24));
    EXPECT_FALSE(bitmap.Create(c.width, c.height, c.bits));
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
    EXPECT_EQ(bitmap.PixelAddress(), nullptr);
  }
  Bytes empty = bitmap.EncodeBmp();
  // With no pixels only the 14-byte file header is written, its pixel offset still 54.
  ASSERT_EQ(empty.size(), 14u);
  EXPECT_EQ(Le32(empty, 2), 14u);
  EXPECT_EQ(Le32(empty, 10), 54u);
}

TEST(DibBitmap, WrittenPixelsLandWhereTheFileExpectsThem) {
  DibBitmap bitmap;
  ASSERT_TRUE(bitmap.Create(1, 1, 24));
  // Colours hold red in the low byte, while the file keeps blue, green, red order, so red is the
  // third stored byte.
  ASSERT_TRUE(bitmap.WritePixel(0, 0, 0x0000FF));  // red
  Bytes one = bitmap.EncodeBmp();
  EXPECT_EQ(Bytes(one.begin() + 54, one.end()), (Bytes{0, 0, 0xFF, 0}));

  ASSERT_TRUE(bitmap.Create(2, 3, 24));
  ASSERT_TRUE(bitmap.WritePixel(1, 0, 0x123456));  // top row
  Bytes file = bitmap.EncodeBmp();
  // Rows are stored bottom up and a 6-byte row pads to 8, so the top row is the last of three and
  // its second pixel starts 3 bytes in; 0x123456 is stored as blue 0x12, green 0x34, red 0x56.
  std::size_t at = 54 + 2 * 8 + 3;  // last stored row, second pixel
  EXPECT_EQ(Bytes(file.begin() + at, file.begin() + at + 3), (Bytes{0x12, 0x34, 0x56}));
  EXPECT_FALSE(bitmap.WritePixel(2, 0, 0));
  EXPECT_FALSE(bitmap.WritePixel(0, -1, 0));
  EXPECT_EQ(bitmap.ReadPixel(5, 5), kInvalidColor);
}

TEST(DibBitmap, ReadPixelReturnsWhatWasWrittenAtEveryDepth) {
  struct Case {
    int bits;
    std::int32_t written, read;
  } cases[] = {
      {24, 0x123456, 0x123456}, {32, 0x00ABCDEF, 0x00ABCDEF},
      {16, 0xFF8040, 0xF88040},  // five bits a channel
      {8, 0xF0CAA6, 0xF0CAA6},   // table colour A6CAF0 exactly
      {4, 0x7F0101, 0x800000},   // nearest table colour
      {1, 0xC0C0C0, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    DibBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(9, 2, c.bits));
    // A new bitmap reads black at every depth, the paletted ones included.
    EXPECT_EQ(bitmap.ReadPixel(7, 1), 0);  // created black
    ASSERT_TRUE(bitmap.WritePixel(7, 1, c.written));
    EXPECT_EQ(bitmap.ReadPixel(7, 1), c.read);
    // At 4 and 1 bits pixels 6 and 7 share a byte, so this checks that the write changed only its
    // own bits.
    EXPECT_EQ(bitmap.ReadPixel(6, 1), 0);
  }
}

TEST(DibBitmap, LoadFromBmpBytesAndMemory) {
  DibBitmap bitmap;
  EXPECT_FALSE(bitmap.LoadFromBmpBytes(Bytes()));
  EXPECT_EQ(bitmap.Width(), 0);

  ImageObject image;  // a 32-bit BMP with alpha: transparent becomes white
  image.Adopt(testing::MakePicture(
      2, 2, [](int x, int y) { return x == 0 && y == 0 ? 0x00123456u : 0xFF102030u; }));
  ASSERT_TRUE(bitmap.LoadFromBmpBytes(image.EncodeToBytes(kEncodeBmp)));
  EXPECT_EQ(bitmap.BitCount(), 24);
  EXPECT_EQ(bitmap.ReadPixel(0, 0), 0xFFFFFF);
  // 0xFF102030 has red 0x10 and blue 0x30, and reads back as 0x302010 with red in the low byte.
  EXPECT_EQ(bitmap.ReadPixel(1, 1), 0x302010);

  DibBitmap copy;
  // Encoding the loaded bitmap and loading that again gives the same bytes.
  ASSERT_TRUE(copy.LoadFromBmpMemory(bitmap.EncodeBmp()));
  EXPECT_EQ(copy.EncodeBmp(), bitmap.EncodeBmp());
  EXPECT_FALSE(copy.LoadFromBmpMemory(Bytes(54, 0)));
  EXPECT_EQ(copy.Width(), 0);
}

TEST(DibBitmap, ConvertDepthAndDrawTo) {
  DibBitmap source;
  ASSERT_TRUE(source.Create(3, 3, 24));
  source.WritePixel(1, 1, 0x0000FF);
  source.WritePixel(2, 2, 0x00FF00);
  DibBitmap target;
  ASSERT_TRUE(target.Create(4, 4, 32));
  // Source pixel (1, 1) lands at target (0, 0), and (2, 2) at (1, 1).
  ASSERT_TRUE(source.DrawTo(target, 1, 1, -1, -1, 0, 0));
  EXPECT_EQ(target.ReadPixel(0, 0), 0x0000FF);
  EXPECT_EQ(target.ReadPixel(1, 1), 0x00FF00);
  ASSERT_TRUE(target.ConvertDepth(8));
  EXPECT_EQ(target.BitCount(), 8);
  EXPECT_EQ(target.ReadPixel(0, 0), 0x0000FF);  // 0000FF and 00FF00 are table colours
  EXPECT_EQ(target.ReadPixel(1, 1), 0x00FF00);
  EXPECT_FALSE(target.ConvertDepth(2));
  // Three 24-bit pixels pad to 12 bytes, so the 3-row source still holds 36 pixel bytes.
  EXPECT_EQ(source.PixelBytes().size(), 36u);
}

}  // namespace
}  // namespace tessellon
