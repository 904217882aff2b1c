// Where smart cuts fall: on pictures drawn here (lines of text, a photo), on
// profiles made up to reach every bound, and the count a largest strip gives.

#include "imaging/smart_cuts.h"

#include <gtest/gtest.h>
#include <zlib.h>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#endif

#include <cstdlib>
#include <string>
#include <vector>

#include "crafted_pictures.h"
#include "imaging/cut_profile.h"
#include "imaging/image_object.h"
#include "imaging/picture_codecs.h"
#include "imaging/png_encoder.h"
#include "tests/support/drawn_pages.h"

namespace tessellon {
namespace {

using testing::InTextLine;

// The equal length of strip i of `count` along `length` (StripLayout's).
std::int32_t EqualLength(std::int32_t length, int count, int i) {
  return i == count - 1 ? length - (count - 1) * (length / count) : length / count;
}

// Every row once, the count kept, each strip within 15 % of its equal length
// and, when a limit is given, no longer than it.
void ExpectWellFormed(const std::vector<StripRect>& strips, std::int32_t width, std::int32_t height,
                      int count, int direction, std::int32_t maxLength, const std::string& what) {
  ASSERT_EQ(strips.size(), static_cast<std::size_t>(count)) << what;
  EXPECT_TRUE(StripsTilePicture(strips, width, height, direction)) << what;
  const std::int32_t length = direction == kSliceRows ? height : width;
  const std::int32_t slack = length / count * kCutWindowPercent / 100;
  for (int i = 0; i < count; ++i) {
    const StripRect& s = strips[static_cast<std::size_t>(i)];
    const std::int32_t size = direction == kSliceRows ? s.height : s.width;
    EXPECT_LE(std::abs(size - EqualLength(length, count, i)), slack) << what << " strip " << i;
    if (maxLength > 0) {
      EXPECT_LE(size, maxLength) << what << " strip " << i;
    }
  }
}

// On a page of text, whether its pixels are profiled in memory or its JPEG is
// decoded, no cut falls inside a line, though most equal cuts do.
TEST(SmartCuts, NoCutFallsInsideALineOfText) {
  const ArgbPixels page = testing::DrawTextPage(320, 3000);
  const CutProfile fromPixels = CutProfileOfPixels(page.pixels.get(), 320, 3000, 320);
  CutProfile fromJpeg;
  ASSERT_TRUE(ComputeCutProfile(EncodeJpeg(page), fromJpeg));
  const CutProfile* profiles[] = {&fromPixels, &fromJpeg};
  ASSERT_EQ(fromJpeg.height, 3000);

  for (const CutProfile* profile : profiles) {
    // Windows down to 31 rows, under a line pitch and a half of 40.
    for (int count : {2, 7, 10, 13, 20}) {
      const std::string what =
          (profile == &fromJpeg ? "jpeg, " : "pixels, ") + std::to_string(count) + " strips";
      const std::vector<StripRect> strips = SmartStripLayout(*profile, count, kSliceRows);
      ExpectWellFormed(strips, 320, 3000, count, kSliceRows, 0, what);
      int equalInside = 0;
      for (std::size_t i = 1; i < strips.size(); ++i) {
        const int cut = strips[i].y;
        // Cutting above row `cut`: inside a line when both rows are in it.
        EXPECT_FALSE(InTextLine(cut - 1) && InTextLine(cut)) << what << " cut at " << cut;
        const int equal = static_cast<int>(i) * (3000 / count);
        equalInside += InTextLine(equal - 1) && InTextLine(equal) ? 1 : 0;
      }
      if (count == 13) {
        EXPECT_GE(equalInside, 5) << "the page no longer tests anything";
      }
    }
  }
}

// Columns are chosen the same way: a page of text turned on its side.
TEST(SmartCuts, ColumnsSpareTextTurnedOnItsSide) {
  const ArgbPixels page = testing::DrawTextPage(200, 1200);
  ArgbPixels turned;
  ASSERT_TRUE(AllocateArgb(turned, 1200, 200));
  for (int y = 0; y < 1200; ++y)
    for (int x = 0; x < 200; ++x) turned.Row(x)[y] = page.Row(y)[x];
  const CutProfile profile = CutProfileOfPixels(turned.pixels.get(), 1200, 200, 1200);
  const std::vector<StripRect> strips = SmartStripLayout(profile, 9, kSliceColumns);
  ExpectWellFormed(strips, 1200, 200, 9, kSliceColumns, 0, "columns");
  for (std::size_t i = 1; i < strips.size(); ++i)
    EXPECT_FALSE(InTextLine(strips[i].x - 1) && InTextLine(strips[i].x)) << strips[i].x;
}

// A photo has no quiet row: every cut stays where the equal cuts put it.
TEST(SmartCuts, CutsThroughAPhotoStayAtEqualSteps) {
  const ArgbPixels photo = testing::DrawPhotoPage(400, 2400);
  CutProfile fromJpeg;
  ASSERT_TRUE(ComputeCutProfile(EncodeJpeg(photo), fromJpeg));
  CutProfile fromPng;
  ASSERT_TRUE(ComputeCutProfile(EncodePng(photo), fromPng));
  EXPECT_EQ(fromPng, CutProfileOfPixels(photo.pixels.get(), 400, 2400, 400));
  const CutProfile* profiles[] = {&fromPng, &fromJpeg};
  for (const CutProfile* profile : profiles) {
    for (int count : {2, 5, 12}) {
      EXPECT_EQ(SmartStripLayout(*profile, count, kSliceRows),
                StripLayout(400, 2400, count, kSliceRows))
          << count;
    }
  }
  // A plain picture has nothing to avoid either.
  CutProfile plain;
  plain.width = 50;
  plain.height = 1000;
  plain.rows.assign(1000, 0);
  plain.columns.assign(50, 0);
  EXPECT_EQ(SmartStripLayout(plain, 4, kSliceRows), StripLayout(50, 1000, 4, kSliceRows));
}

// Made-up profiles with quiet rows scattered everywhere pull the cuts as far as
// they may go; sizes down to windows of no row at all, with and without a
// largest length.
TEST(SmartCuts, EveryRowOnceWithinFifteenPercentWhateverTheProfile) {
  struct Case {
    std::int32_t length;
    int count;
    std::int32_t maxLength;
  };
  const Case cases[] = {
      {2, 2, 0},        {3, 3, 0},        {7, 2, 0},      {10, 3, 0},     {13, 2, 0},
      {100, 7, 0},      {101, 100, 0},    {1000, 3, 0},   {20000, 41, 0}, {997, 13, 0},
      {20000, 40, 500}, {20001, 42, 500}, {1000, 5, 230}, {10, 5, 3},     {50, 4, 14},
  };
  for (int direction : {kSliceRows, kSliceColumns}) {
    for (const Case& c : cases) {
      for (unsigned seed : {1u, 2u, 3u}) {
        CutProfile profile;
        const bool rows = direction == kSliceRows;
        profile.width = rows ? 20 : c.length;
        profile.height = rows ? c.length : 20;
        std::vector<std::uint64_t>& scores = rows ? profile.rows : profile.columns;
        (rows ? profile.columns : profile.rows).assign(20, 1000);
        std::uint32_t state = seed;
        for (std::int32_t i = 0; i < c.length; ++i) {
          state = state * 1103515245u + 12345u;
          // Mostly busy, with a quiet row here and there.
          scores.push_back((state >> 16) % 7 == 0 ? 0 : 2000 + (state >> 16) % 1000);
        }
        const std::string what = std::to_string(c.length) + " / " + std::to_string(c.count) +
                                 " max " + std::to_string(c.maxLength) + " seed " +
                                 std::to_string(seed) + (rows ? " rows" : " columns");
        ExpectWellFormed(SmartStripLayout(profile, c.count, direction, c.maxLength), profile.width,
                         profile.height, c.count, direction, c.maxLength, what);
      }
    }
  }
}

TEST(SmartCuts, RefusesWhatTheEqualLayoutRefusesAndFallsBackOnAStrangerProfile) {
  CutProfile profile;
  profile.width = 10;
  profile.height = 100;
  profile.rows.assign(100, 0);
  profile.columns.assign(10, 0);
  EXPECT_TRUE(SmartStripLayout(profile, 0, kSliceRows).empty());
  EXPECT_TRUE(SmartStripLayout(profile, 101, kSliceRows).empty());
  EXPECT_TRUE(SmartStripLayout(profile, 2, 0).empty());
  EXPECT_EQ(SmartStripLayout(profile, 1, kSliceRows), StripLayout(10, 100, 1, kSliceRows));
  profile.rows.resize(99);  // not this picture's
  EXPECT_EQ(SmartStripLayout(profile, 3, kSliceRows), StripLayout(10, 100, 3, kSliceRows));
  EXPECT_TRUE(SmartStripLayout(CutProfile(), 2, kSliceRows).empty());
}

TEST(SmartCuts, CountForMaxLengthIsTheFewestStripsThatFit) {
  struct Case {
    std::int32_t length, maxLength;
    int count;
  };
  const Case cases[] = {
      {20000, 500, 40},
      {20000, 499, 42},
      // 40 strips of 19999 rows would leave the last one 538 high.
      {19999, 500, 42},
      // 41 equal strips of 20001 rows leave the last one 521 high.
      {20001, 500, 42},
      {1000, 1000, 1},
      {999, 1000, 1},
      {1001, 1000, 2},
      {10, 3, 5},  // 4 strips would be 2, 2, 2 and 4
      {5, 1, 5},
      {1, 1, 1},
      {0, 5, 0},
      {5, 0, 0},
      {5, -1, 0},
  };
  for (const Case& c : cases) {
    const int count = CountForMaxLength(c.length, c.maxLength);
    EXPECT_EQ(count, c.count) << c.length << " / " << c.maxLength;
    if (count < 1) continue;
    for (const StripRect& s : StripLayout(10, c.length, count, kSliceRows))
      EXPECT_LE(s.height, c.maxLength) << c.length << " / " << c.maxLength;
  }
}

TEST(CutProfile, ScoresDifferencesToTheLeftAndAboveInEveryChannel) {
  // 3 x 3: a plain top row, then a red step in the middle row, then a row like
  // the one above it.
  const std::uint32_t pixels[] = {0xFF000000u, 0xFF000000u, 0xFF000000u,  //
                                  0xFF000000u, 0xFF0A0000u, 0xFF0A0102u,  //
                                  0xFF000000u, 0xFF0A0000u, 0xFF0A0102u};
  const CutProfile profile = CutProfileOfPixels(pixels, 3, 3, 3);
  EXPECT_EQ(profile.rows, (std::vector<std::uint64_t>{0, (10 + 10) + (3 + 13), 10 + 3}));
  EXPECT_EQ(profile.columns, (std::vector<std::uint64_t>{0, 10 + 10 + 10, 3 + 13 + 3}));

  CutProfile damaged;
  DecodeFailure why = DecodeFailure::kNone;
  Bytes png = EncodePng(testing::DrawTextPage(40, 300));
  png.resize(png.size() / 2);
  EXPECT_FALSE(ComputeCutProfile(png, damaged, &why));
  EXPECT_EQ(why, DecodeFailure::kDamaged);
  EXPECT_EQ(damaged, CutProfile());
  EXPECT_FALSE(ComputeCutProfile(Bytes{'n', 'o'}, damaged, &why));
  EXPECT_EQ(why, DecodeFailure::kNotAPicture);
}

// A file of a few dozen bytes whose header claims the largest picture allowed,
// wide or square, is damaged as the whole-picture decoder finds it: the profile's
// memory (the widest band, a score per column) is not allocated, or at least
// not thrown out of the module, before the first rows have decoded.
TEST(CutProfile, AHeaderClaimingTheLargestPictureIsDamagedNotAFailedAllocation) {
  const struct {
    std::uint32_t width, height;
  } sizes[] = {{1u << 27, 1}, {1u << 26, 2}, {1u << 14, 1u << 13}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    const Bytes png = testing::PngClaimingSize(size.width, size.height);
    ASSERT_LT(png.size(), 100u);
    ImageObject image;
    DecodeFailure whole = DecodeFailure::kNone;
    EXPECT_FALSE(image.LoadFromBytes(png, &whole));
    EXPECT_EQ(whole, DecodeFailure::kDamaged);

    CutProfile profile = CutProfileOfPixels(std::vector<std::uint32_t>(4).data(), 2, 2, 2);
    DecodeFailure why = DecodeFailure::kNone;
    EXPECT_FALSE(ComputeCutProfile(png, profile, &why));
    EXPECT_EQ(why, DecodeFailure::kDamaged);
    EXPECT_EQ(profile, CutProfile());
  }
}

// Address-space limits and the sanitizers' shadow memory do not mix.
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// A real 1-bit greyscale PNG `width` pixels wide and one row high, mostly
// black: some twenty kilobytes for the widest picture allowed.
Bytes WideOneRowPng(std::uint32_t width) {
  Bytes row(1 + width / 8, 0);  // filter byte 0, then the pixels
  for (std::size_t i = 1; i < row.size(); i += 4099) row[i] = 0x5A;
  uLongf packedSize = compressBound(row.size());
  Bytes packed(packedSize);
  compress2(packed.data(), &packedSize, row.data(), row.size(), 1);
  packed.resize(packedSize);
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto chunk = [&png](const char* type, const Bytes& data) {
    testing::PutBig32(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    testing::PutBig32(png, testing::PngCrc(png.data() + start, png.size() - start));
  };
  Bytes header;
  testing::PutBig32(header, width);
  testing::PutBig32(header, 1);
  header.insert(header.end(), {1, 0, 0, 0, 0});
  chunk("IHDR", header);
  chunk("IDAT", packed);
  chunk("IEND", {});
  return png;
}

// Limits the process to what it uses now and `spare` bytes more, computes the
// profile, and exits 0 when that either worked or found memory short and said
// so, leaving the profile empty.
[[noreturn]] void ProfileWithLittleMemory(const Bytes& picture, std::int64_t spare) {
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  rlim_t used = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
  rlimit limit{used + static_cast<rlim_t>(spare), RLIM_INFINITY};
  setrlimit(RLIMIT_AS, &limit);
  CutProfile profile;
  DecodeFailure why = DecodeFailure::kNone;
  const bool made = ComputeCutProfile(picture, profile, &why);
  const bool said = made ? profile.columns.size() == (std::size_t{1} << 27)
                         : why == DecodeFailure::kNoMemory && profile == CutProfile();
  std::_Exit(said ? 0 : 1);
}

TEST(CutProfileDeathTest, RunningOutOfMemoryIsReportedNotThrown) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Bytes png = WideOneRowPng(std::uint32_t{1} << 27);
  // Measured here: with 1.5 GB to spare the band of 2^27 pixels is had and
  // the decoder runs short; with 2.5 GB the first band decodes and the
  // profile's score per column (1 GB) and per pixel are what runs short.
  for (std::int64_t megabytes : {1500, 2500}) {
    EXPECT_EXIT(ProfileWithLittleMemory(png, megabytes << 20), ::testing::ExitedWithCode(0), "")
        << megabytes << " MB";
  }
}
#endif

}  // namespace
}  // namespace tessellon
