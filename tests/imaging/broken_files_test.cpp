// Broken files of every format: truncated at every length and with bytes
// overwritten, they decode to false or to a whole picture, never to a crash, a hang
// or a huge allocation, and measuring, slicing and resizing agree with the
// decoder. Run under the sanitizers in CI. Crashing inputs the fuzzer ever found
// are replayed from fuzz-regressions/.

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <vector>

#include "fuzz/imaging_exercise.h"
#include "imaging/image_object.h"
#include "imaging/picture_codecs.h"
#include "imaging/picture_slicing.h"
#include "imaging/resize_pipeline.h"
#include "platform/file_io.h"
#include "test_pictures.h"
#include "tests/support/test_folders.h"

namespace tessellon {
namespace {

Bytes Encoded(int format) {
  ImageObject image;
  image.Adopt(testing::MakePicture(23, 17, [](int x, int y) {
    return ((x + y) % 5 ? 0xFF000000u : 0x40000000u) | testing::Distinct(x, y);
  }));
  return image.EncodeToBytes(format);
}

// Either the bytes decode to a whole picture, which measuring, slicing and
// resizing all accept at its size, or every routine that decodes pixels refuses
// them (measuring may still read a size from an intact header). True when they
// decoded.
bool ExpectWholeOrRefused(const Bytes& bytes) {
  ExerciseImaging(bytes.data(), bytes.size());  // the fuzzer's invariants
  ImageObject image;
  const bool loaded = image.LoadFromBytes(bytes);
  const PictureSize measured = MeasurePicture(bytes);
  std::vector<Bytes> strips;
  const bool sliced = SlicePicture(bytes, strips, 2, kSliceRows, 1);
  const bool resized = ResizePictureChecked(bytes, 5, 3, kResizeAverage).has_value();
  if (loaded) {
    EXPECT_GT(image.Width(), 0);
    EXPECT_GT(image.Height(), 0);
    EXPECT_EQ(measured.width, image.Width());
    EXPECT_EQ(measured.height, image.Height());
    EXPECT_EQ(sliced, image.Height() >= 2);
    EXPECT_TRUE(resized);
  } else {
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_FALSE(sliced);
    EXPECT_FALSE(resized);
  }
  return loaded;
}

TEST(BrokenFiles, TruncatedAndCorruptedFilesOfEveryFormat) {
  for (int format = kEncodeBmp; format <= kEncodePng; ++format) {
    SCOPED_TRACE(format);
    Bytes good = Encoded(format);
    ASSERT_FALSE(good.empty());
    ASSERT_TRUE(ExpectWholeOrRefused(good));
    std::size_t step = std::max<std::size_t>(1, good.size() / 400);
    for (std::size_t length = 0; length < good.size(); length += step) {
      SCOPED_TRACE(length);
      Bytes cut(good.begin(), good.begin() + static_cast<long>(length));
      const bool loaded = ExpectWholeOrRefused(cut);
      // libjpeg would fill the missing rows with grey; a cut-short JPEG is refused.
      if (format == kEncodeJpeg) {
        EXPECT_FALSE(loaded);
      }
    }
    std::uint32_t seed = 12345;
    for (int trial = 0; trial < 300; ++trial) {
      SCOPED_TRACE(trial);
      Bytes bad = good;
      for (int k = 0; k < 1 + trial % 4; ++k) {
        seed = seed * 1103515245 + 12345;
        bad[(seed >> 8) % bad.size()] = static_cast<std::uint8_t>(seed >> 24);
      }
      ExpectWholeOrRefused(bad);
    }
  }
}

// A few bytes that claim an enormous picture are refused before any allocation.
TEST(BrokenFiles, DecompressionBombsAreRefused) {
  // PNG header of 50000 x 50000 pixels with a tiny, wrong IDAT.
  ImageObject small;
  small.Adopt(testing::MakePicture(1, 1, testing::Distinct));
  Bytes png = small.EncodeToBytes(kEncodePng);
  for (int i = 0; i < 2; ++i) {  // width and height in IHDR, then fix its CRC
    png[16 + 4 * i] = 0, png[17 + 4 * i] = 0, png[18 + 4 * i] = 0xC3, png[19 + 4 * i] = 0x50;
  }
  uLong crc = crc32(0, png.data() + 12, 17);
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  ImageObject image;
  EXPECT_FALSE(image.LoadFromBytes(png));
  EXPECT_EQ(MeasurePictureWidth(png), 0);

  // GIF whose logical screen is 65535 x 65535.
  Bytes gif = small.EncodeToBytes(kEncodeGif);
  gif[6] = gif[7] = gif[8] = gif[9] = 0xFF;
  EXPECT_FALSE(image.LoadFromBytes(gif));
  EXPECT_EQ(MeasurePictureWidth(gif), 0);

  // BMP of 40000 x 40000.
  Bytes bmp = small.EncodeToBytes(kEncodeBmp);
  bmp[18] = 0x40, bmp[19] = 0x9C, bmp[22] = 0x40, bmp[23] = 0x9C;
  EXPECT_FALSE(image.LoadFromBytes(bmp));
  EXPECT_EQ(MeasurePictureWidth(bmp), 0);
  EXPECT_EQ(ResizePicture(bmp, 10, 10, 1).size(), 58u);
}

// The pictures the fuzzer starts from, one of each variant the decoders take,
// decode whole, and measuring agrees with them.
TEST(BrokenFiles, FuzzCorpusDecodesWhole) {
  const std::filesystem::path folder =
      std::filesystem::path(testing::SourceFolder()) / "fuzz" / "corpus";
  int pictures = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_TRUE(ExpectWholeOrRefused(ReadWholeFile(entry.path())));
    ++pictures;
  }
  EXPECT_GT(pictures, 0);
}

TEST(BrokenFiles, FuzzRegressionsReplay) {
  std::filesystem::path folder =
      std::filesystem::path(testing::SourceFolder()) / "tests" / "imaging" / "fuzz-regressions";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no regression inputs";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().filename().string());
    Bytes data = ReadWholeFile(entry.path());
    ExerciseImaging(data.data(), data.size());
  }
}

}  // namespace
}  // namespace tessellon
