// The streaming resize against the whole-picture path it replaced: the picture
// decoded whole into a DibBitmap, scaled by the Resampler and written as one BMP.
// Every result must be the same file, byte for byte, whether it is made in
// memory or written to disk as the rows come.

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "crafted_pictures.h"
#include "imaging/bmp_sinks.h"
#include "imaging/dib_bitmap.h"
#include "imaging/image_object.h"
#include "imaging/picture_rows.h"
#include "imaging/resampler.h"
#include "imaging/resize_pipeline.h"
#include "imaging/row_scaler.h"
#include "test_pictures.h"
#include "tests/support/test_folders.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;
using testing::Noise;

Bytes Encode(int width, int height, int format, bool alpha = false) {
  ImageObject image;
  image.Adopt(testing::MakePicture(width, height, [alpha](int x, int y) {
    // Smooth fields under the noise, so that a JPEG keeps most of it.
    return (Noise(x / 3, y / 3, alpha) & 0xFFC0C0C0u) | 0x00202020u;
  }));
  return image.EncodeToBytes(format);
}

// An interlaced (Adam7) 8-bit RGB PNG of `picture`, which the row reader leaves
// to the whole-picture decoder.
Bytes InterlacedPng(const ArgbPixels& picture) {
  Bytes filtered;  // each pass's rows, filter type 0
  const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  for (const auto& pass : passes) {
    for (int y = pass[1]; y < picture.height; y += pass[3]) {
      if (pass[0] >= picture.width) break;
      filtered.push_back(0);
      for (int x = pass[0]; x < picture.width; x += pass[2]) {
        const std::uint32_t c = picture.Row(y)[x];
        filtered.insert(filtered.end(),
                        {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                         static_cast<std::uint8_t>(c)});
      }
    }
  }
  uLongf packedSize = compressBound(filtered.size());
  Bytes packed(packedSize);
  compress(packed.data(), &packedSize, filtered.data(), filtered.size());
  packed.resize(packedSize);
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto chunk = [&png](const char* type, const Bytes& data) {
    const std::uint32_t n = static_cast<std::uint32_t>(data.size());
    png.insert(png.end(), {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                           static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    const uLong crc = crc32(0, png.data() + start, static_cast<uInt>(png.size() - start));
    png.insert(png.end(),
               {static_cast<std::uint8_t>(crc >> 24), static_cast<std::uint8_t>(crc >> 16),
                static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)});
  };
  const auto w = static_cast<std::uint32_t>(picture.width);
  const auto h = static_cast<std::uint32_t>(picture.height);
  chunk("IHDR", {static_cast<std::uint8_t>(w >> 24), static_cast<std::uint8_t>(w >> 16),
                 static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w),
                 static_cast<std::uint8_t>(h >> 24), static_cast<std::uint8_t>(h >> 16),
                 static_cast<std::uint8_t>(h >> 8), static_cast<std::uint8_t>(h), 8, 2, 0, 0, 1});
  chunk("IDAT", packed);
  chunk("IEND", {});
  return png;
}

// The result as the whole-picture path made it.
std::optional<Bytes> WholePictureResize(const Bytes& picture, int width, int height, int method) {
  DibBitmap bitmap;
  if (!bitmap.LoadFromPictureBytes(picture.data(), picture.size())) return std::nullopt;
  Resampler resampler;
  PixelArray source, result;
  if (!resampler.ReadPixels(bitmap, source)) return std::nullopt;
  const bool scaled =
      method == kResizeNearest
          ? resampler.ScaleNearest(source, bitmap.Width(), bitmap.Height(), width, height, result)
          : resampler.ScaleAverage(source, bitmap.Width(), bitmap.Height(), width, height, result);
  if (!scaled || !resampler.WritePixels(bitmap, result, width, height)) return std::nullopt;
  return bitmap.TakeBmp();
}

Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class StreamingResize : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(testing::BuildFolder()) /
              (std::string("streaming-resize-") +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  // The names in the folder, to see that nothing was left behind.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  fs::path folder_;
};

TEST_F(StreamingResize, GivesTheWholePicturePathsResultByteForByte) {
  // 37 x 700: tall enough that a JPEG is decoded on its own thread in bands.
  const Bytes jpeg = Encode(37, 700, kEncodeJpeg);
  struct Picture {
    const char* name;
    Bytes bytes;
  } pictures[] = {
      {"JPEG, streamed", jpeg},
      {"JPEG shown mirrored, streamed", testing::WithExifOrientation(jpeg, 2)},
      {"JPEG shown turned, decoded whole", testing::WithExifOrientation(jpeg, 6)},
      {"PNG with alpha, streamed", Encode(37, 700, kEncodePng, true)},
      {"interlaced PNG, decoded whole",
       InterlacedPng(
           testing::MakePicture(37, 700, [](int x, int y) { return Noise(x, y, false); }))},
      {"GIF", Encode(37, 700, kEncodeGif)},
  };
  struct Size {
    int width, height;
  } sizes[] = {{37, 700},  {12, 100}, {20, 233}, {36, 699}, {18, 350},
               {80, 1500}, {1, 1},    {1, 700},  {37, 1},   {700, 37}};
  for (const Picture& picture : pictures) {
    for (const Size& size : sizes) {
      for (int method : {kResizeNearest, kResizeAverage}) {
        // The turned picture is 700 x 37; its sizes are the same list.
        SCOPED_TRACE(std::string(picture.name) + " to " + std::to_string(size.width) + " x " +
                     std::to_string(size.height) + (method == kResizeNearest ? " nearest" : ""));
        std::optional<Bytes> expected =
            WholePictureResize(picture.bytes, size.width, size.height, method);
        ASSERT_TRUE(expected.has_value());
        std::optional<Bytes> inMemory =
            ResizePictureChecked(picture.bytes, size.width, size.height, method);
        ASSERT_TRUE(inMemory.has_value());
        EXPECT_TRUE(*inMemory == *expected);
        const fs::path file = folder_ / "result.bmp";
        ASSERT_TRUE(ResizePictureToFile(picture.bytes, size.width, size.height, method, file));
        EXPECT_TRUE(ReadAll(file) == *expected);
      }
    }
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"result.bmp"});
}

TEST_F(StreamingResize, ATallPictureComesOutWhole) {
  const Bytes jpeg = Encode(64, 20000, kEncodeJpeg);
  std::optional<Bytes> expected = WholePictureResize(jpeg, 30, 9999, kResizeAverage);
  ASSERT_TRUE(expected.has_value());
  ASSERT_TRUE(ResizePictureToFile(jpeg, 30, 9999, kResizeAverage, folder_ / "tall.bmp"));
  EXPECT_TRUE(ReadAll(folder_ / "tall.bmp") == *expected);
}

// The damage of a JPEG cut short shows only when the rows past the cut are read,
// after the first result rows have been written.
TEST_F(StreamingResize, ACutShortPictureLeavesNoFileAndKeepsAnEarlierOne) {
  const Bytes jpeg = Encode(40, 3000, kEncodeJpeg);
  const Bytes cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() * 2 / 3));
  const Bytes png = Encode(40, 3000, kEncodePng);
  const Bytes cutPng(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() * 2 / 3));
  for (int method : {kResizeNearest, kResizeAverage}) {
    ResizeFailure failure = ResizeFailure::kNoMemory;
    EXPECT_FALSE(ResizePictureToFile(cutPng, 20, 1500, method, folder_ / "new.bmp", &failure));
    EXPECT_EQ(failure, ResizeFailure::kDamaged);
    EXPECT_FALSE(ResizePictureToFile(cut, 20, 1500, method, folder_ / "new.bmp", &failure));
    EXPECT_EQ(failure, ResizeFailure::kDamaged);
    EXPECT_FALSE(ResizePictureChecked(cut, 20, 1500, method, &failure).has_value());
    EXPECT_EQ(failure, ResizeFailure::kDamaged);
  }
  EXPECT_TRUE(Names().empty());

  const Bytes earlier = {'o', 'l', 'd'};
  std::ofstream(folder_ / "old.bmp", std::ios::binary).write("old", 3);
  EXPECT_FALSE(ResizePictureToFile(cut, 20, 1500, kResizeAverage, folder_ / "old.bmp"));
  EXPECT_EQ(ReadAll(folder_ / "old.bmp"), earlier);
  EXPECT_EQ(Names(), std::vector<std::string>{"old.bmp"});
}

TEST_F(StreamingResize, AFileThatCannotBeWrittenIsToldApart) {
  ResizeFailure failure = ResizeFailure::kNoMemory;
  EXPECT_FALSE(ResizePictureToFile(Encode(8, 8, kEncodePng), 4, 4, kResizeAverage,
                                   folder_ / "missing" / "out.bmp", &failure));
  EXPECT_EQ(failure, ResizeFailure::kWriteFailed);
  // A picture that does not decode is refused before any file is made.
  EXPECT_FALSE(ResizePictureToFile(Bytes{'n', 'o'}, 4, 4, kResizeAverage,
                                   folder_ / "missing" / "out.bmp", &failure));
  EXPECT_EQ(failure, ResizeFailure::kNotAPicture);
  EXPECT_TRUE(Names().empty());
}

// Averages of up to 8224 samples keep packed sums divided by a multiplication,
// larger ones 64-bit sums divided exactly: both sides of that line, with sums one
// short of a multiple of the sample count, where a rounded reciprocal would be
// off by one.
// A copy much smaller than a JPEG decodes it at 1/2, 1/4 or 1/8 of its size
// when asked for the reduced decode: the largest scaling that still covers the
// copy, close to the exact copy, and as damaged as the exact path finds it.
TEST_F(StreamingResize, AReducedDecodeCoversTheCopyAndStaysCloseToTheExactOne) {
  const Bytes jpeg = Encode(400, 1600, kEncodeJpeg);
  const struct {
    int minWidth, minHeight;
    int width, height;
  } scalings[] = {
      {50, 200, 50, 200},      // 1/8
      {51, 200, 100, 400},     // 1/4: 1/8 would be one column short
      {100, 401, 200, 800},    // 1/2
      {201, 10, 400, 1600},    // none
      {0, 0, 400, 1600},       // not asked
      {400, 1600, 400, 1600},  // the picture's own size
  };
  for (const auto& s : scalings) {
    SCOPED_TRACE(std::to_string(s.minWidth) + " x " + std::to_string(s.minHeight));
    PictureRows rows;
    ASSERT_TRUE(rows.Open(jpeg.data(), jpeg.size(), nullptr, s.minWidth, s.minHeight));
    EXPECT_EQ(rows.Width(), s.width);
    EXPECT_EQ(rows.Height(), s.height);
  }
  // A PNG is not scaled while decoded.
  const Bytes png = Encode(400, 1600, kEncodePng);
  PictureRows pngRows;
  ASSERT_TRUE(pngRows.Open(png.data(), png.size(), nullptr, 50, 200));
  EXPECT_EQ(pngRows.Width(), 400);

  // A photo's smooth colours, for which the copies must look alike.
  ImageObject smooth;
  smooth.Adopt(testing::MakePicture(400, 1600, [](int x, int y) {
    return 0xFF000000u | static_cast<std::uint32_t>(x * 255 / 400) << 16 |
           static_cast<std::uint32_t>(y * 255 / 1600) << 8 |
           static_cast<std::uint32_t>((x + y) / 8 & 0xFF);
  }));
  const Bytes photo = smooth.EncodeToBytes(kEncodeJpeg);
  const struct {
    int w, h;
    bool scaled;  // the picture is at least twice the copy's size at 1/2
  } copies[] = {{20, 80, true}, {33, 101, true}, {150, 600, false}};
  for (const auto& [w, h, scaled] : copies) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    BmpBytesSink exactSink, reducedSink;
    ASSERT_TRUE(ResizePictureToSink(photo, w, h, kResizeAverage, exactSink));
    ASSERT_TRUE(ResizePictureToSink(photo, w, h, kResizeAverage, reducedSink, nullptr, true));
    const Bytes exact = exactSink.Take();
    const Bytes reduced = reducedSink.Take();
    ASSERT_EQ(exact.size(), reduced.size());
    EXPECT_EQ(exact != reduced, scaled);  // decoded at a reduced size indeed
    // Same headers; pixels within a few levels on average.
    EXPECT_TRUE(std::equal(exact.begin(), exact.begin() + 54, reduced.begin()));
    double difference = 0;
    for (std::size_t i = 54; i < exact.size(); ++i) {
      difference += std::abs(int{exact[i]} - int{reduced[i]});
    }
    EXPECT_LT(difference / static_cast<double>(exact.size() - 54), 2.0);
  }

  const Bytes cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() * 2 / 3));
  BmpBytesSink sink;
  ResizeFailure failure = ResizeFailure::kNoMemory;
  EXPECT_FALSE(ResizePictureToSink(cut, 40, 160, kResizeAverage, sink, &failure, true));
  EXPECT_EQ(failure, ResizeFailure::kDamaged);
}

TEST(RowScaler, AveragesOfManySamplesMatchTheResampler) {
  for (int width : {8223, 8224}) {
    SCOPED_TRACE(width);
    PixelArray source(static_cast<std::size_t>(width), 0x00FEFFFF);
    source[0] = 0x00FDFEFE;
    Resampler resampler;
    PixelArray expected;
    ASSERT_TRUE(resampler.ScaleAverage(source, width, 1, 1, 1, expected));
    std::uint8_t out[3] = {};
    RowScaler scaler;
    ASSERT_TRUE(scaler.Start(
        width, 1, 1, 1, true, [&](int) { return out; }, [](int) { return true; }));
    ASSERT_TRUE(scaler.PushRow(reinterpret_cast<const std::uint32_t*>(source.data())));
    ASSERT_TRUE(scaler.Finished());
    const auto value = static_cast<std::uint32_t>(expected[0]);
    EXPECT_EQ(out[0], value & 0xFF);
    EXPECT_EQ(out[1], (value >> 8) & 0xFF);
    EXPECT_EQ(out[2], (value >> 16) & 0xFF);
    EXPECT_EQ(out[0], 0xFE);  // (255 x w - 1) / w, truncated
  }
}

}  // namespace
}  // namespace tessellon
