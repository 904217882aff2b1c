// The orientation a JPEG's Exif block or a TIFF's Orientation tag records is
// applied by decoding, measuring, slicing and resizing: a picture stored with
// four coloured quarters comes out with each quarter where it is shown.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "crafted_pictures.h"
#include "imaging/image_object.h"
#include "imaging/picture_codecs.h"
#include "imaging/picture_orientation.h"
#include "imaging/picture_slicing.h"
#include "imaging/resize_pipeline.h"
#include "test_pictures.h"

namespace tessellon {
namespace {

constexpr std::uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu,
                        kYellow = 0xFFFFFF00u;

// Stored 64 x 32: red top left, green top right, blue bottom left, yellow bottom
// right, each quarter whole 16 x 16 blocks so that JPEG keeps its colour.
ArgbPixels StoredQuarters() {
  return testing::MakePicture(64, 32, [](int x, int y) {
    if (y < 16) return x < 32 ? kRed : kGreen;
    return x < 32 ? kBlue : kYellow;
  });
}

// For each orientation, the stored quarter shown top left, top right, bottom left
// and bottom right, as the Exif and TIFF Orientation tag defines it.
struct Shown {
  int orientation;
  std::uint32_t topLeft, topRight, bottomLeft, bottomRight;
};
const Shown kShown[] = {
    {1, kRed, kGreen, kBlue, kYellow}, {2, kGreen, kRed, kYellow, kBlue},
    {3, kYellow, kBlue, kGreen, kRed}, {4, kBlue, kYellow, kRed, kGreen},
    {5, kRed, kBlue, kGreen, kYellow}, {6, kBlue, kRed, kYellow, kGreen},
    {7, kYellow, kGreen, kBlue, kRed}, {8, kGreen, kYellow, kRed, kBlue},
};

bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
        tolerance) {
      return false;
    }
  }
  return true;
}

// The picture is shown 64 x 32 (orientations 1 to 4) or 32 x 64, with each
// quarter's centre the expected colour.
void ExpectShown(const ArgbPixels& p, const Shown& s, int tolerance) {
  const bool swapped = s.orientation >= 5;
  ASSERT_EQ(p.width, swapped ? 32 : 64);
  ASSERT_EQ(p.height, swapped ? 64 : 32);
  const int w = p.width, h = p.height;
  EXPECT_TRUE(Near(p.Row(h / 4)[w / 4], s.topLeft, tolerance)) << std::hex << p.Row(h / 4)[w / 4];
  EXPECT_TRUE(Near(p.Row(h / 4)[w * 3 / 4], s.topRight, tolerance));
  EXPECT_TRUE(Near(p.Row(h * 3 / 4)[w / 4], s.bottomLeft, tolerance));
  EXPECT_TRUE(Near(p.Row(h * 3 / 4)[w * 3 / 4], s.bottomRight, tolerance));
}

// Decoding, measuring, slicing into stacked strips and resizing all show the
// picture upright.
void ExpectUprightEverywhere(const Bytes& file, const Shown& s, int tolerance) {
  ImageObject whole;
  ASSERT_TRUE(whole.LoadFromBytes(file));
  ExpectShown(whole.Pixels(), s, tolerance);

  const PictureSize measured = MeasurePicture(file);
  EXPECT_EQ(measured.width, whole.Width());
  EXPECT_EQ(measured.height, whole.Height());

  // The strips, stacked again, are the decoded picture exactly.
  std::vector<Bytes> strips;
  ASSERT_TRUE(SlicePicture(file, strips, 3, kSliceRows, 1));
  int y = 0;
  for (const Bytes& strip : strips) {
    ImageObject part;
    ASSERT_TRUE(part.LoadFromBytes(strip));
    ASSERT_EQ(part.Width(), whole.Width());
    for (int row = 0; row < part.Height(); ++row, ++y) {
      for (int x = 0; x < part.Width(); ++x) {
        ASSERT_EQ(part.Pixels().Row(row)[x], whole.Pixels().Row(y)[x]) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(y, whole.Height());

  std::optional<Bytes> resized =
      ResizePictureChecked(file, whole.Width(), whole.Height(), kResizeNearest);
  ASSERT_TRUE(resized.has_value());
  ImageObject bmp;
  ASSERT_TRUE(bmp.LoadFromBytes(*resized));
  ExpectShown(bmp.Pixels(), s, tolerance);
}

TEST(Orientation, JpegExifOrientationIsAppliedEverywhere) {
  ImageObject stored;
  stored.Adopt(StoredQuarters());
  const Bytes jpeg = stored.EncodeToBytes(kEncodeJpeg);
  for (const Shown& s : kShown) {
    SCOPED_TRACE(s.orientation);
    ExpectUprightEverywhere(testing::WithExifOrientation(jpeg, s.orientation), s, 40);
  }
}

TEST(Orientation, TiffOrientationTagIsAppliedEverywhere) {
  const ArgbPixels stored = StoredQuarters();
  for (const Shown& s : kShown) {
    SCOPED_TRACE(s.orientation);
    ExpectUprightEverywhere(testing::UncompressedTiff(stored, s.orientation), s, 0);
  }
}

// A value outside 1 to 8, a directory pointing past the block and a block that
// is no Exif all leave the picture as stored.
TEST(Orientation, BrokenExifBlocksMeanAsStored) {
  const Bytes jpeg = testing::WithExifOrientation(Bytes{0xFF, 0xD8}, 6);
  const std::uint8_t* exif = jpeg.data() + 6;
  const std::size_t size = jpeg.size() - 6;
  EXPECT_EQ(ExifOrientation(exif, size), 6);
  Bytes bad(exif, exif + size);
  bad[6 + 17] = 9;  // the value
  EXPECT_EQ(ExifOrientation(bad.data(), bad.size()), 1);
  bad = Bytes(exif, exif + size);
  bad[6 + 7] = 200;  // the directory's offset
  EXPECT_EQ(ExifOrientation(bad.data(), bad.size()), 1);
  EXPECT_EQ(ExifOrientation(exif, 20), 1);  // cut inside the entry
  bad = Bytes(exif, exif + size);
  bad[0] = 'X';
  EXPECT_EQ(ExifOrientation(bad.data(), bad.size()), 1);
}

}  // namespace
}  // namespace tessellon
