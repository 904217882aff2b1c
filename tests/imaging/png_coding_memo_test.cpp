// The PNG codings the strips of one picture share: a strip alike the first
// takes its coding without the compression trials, one that differs is tried
// in full, the strips come out the same bytes however many threads encode
// them, and the bytes stay within 1 % of strips coded each on its own.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "imaging/picture_codecs.h"
#include "imaging/picture_slicing.h"
#include "imaging/png_coding_choice.h"
#include "imaging/png_encoder.h"
#include "test_pictures.h"

namespace tessellon {
namespace {

using testing::MakePicture;
using testing::Noise;

TEST(PngCodingMemo, AStripTakesTheReferencesCodingOnlyWhenAlike) {
  PngCodingMemo memo;
  PngCodingMemo::Entry reference;
  reference.type = PngColourType::kRgb;
  reference.estimatedFilter = 1;
  reference.bitsPerByte = 4.0;
  reference.coding = {4, true};
  memo.Keep(reference);
  memo.Close();
  const struct {
    const char* what;
    PngColourType type;
    int filter;
    double bitsPerByte;
    bool alike;
  } cases[] = {
      {"the same statistics", PngColourType::kRgb, 1, 4.0, true},
      {"an estimate 4 % above", PngColourType::kRgb, 1, 4.16, true},
      {"an estimate 4 % below", PngColourType::kRgb, 1, 3.84, true},
      {"an estimate 6 % above", PngColourType::kRgb, 1, 4.24, false},
      {"another estimated filter", PngColourType::kRgb, 2, 4.0, false},
      {"another layout", PngColourType::kRgba, 1, 4.0, false},
  };
  for (const auto& c : cases) {
    PngCodingMemo::Entry sample;
    sample.type = c.type;
    sample.estimatedFilter = c.filter;
    sample.bitsPerByte = c.bitsPerByte;
    const std::optional<PngCoding> found = memo.Find(sample);
    EXPECT_EQ(found.has_value(), c.alike) << c.what;
    if (found) {
      EXPECT_EQ(found->filter, 4) << c.what;
    }
  }
  // A reference closed without a choice (a coding the options fixed) gives
  // nothing to take.
  PngCodingMemo empty;
  empty.Close();
  EXPECT_FALSE(empty.Find(reference).has_value());
}

// A page of text and flat colours over its first half and a photo below.
ArgbPixels MixedPage(int width, int height) {
  return MakePicture(width, height, [height](int x, int y) -> std::uint32_t {
    if (y < height / 2) {
      const bool ink = (x / 3 + y / 5) % 7 == 0 && (y / 20) % 3 != 0;
      return ink ? 0xFF202020u : ((y / 200) % 2 ? 0xFFF4F0E8u : 0xFFFFFFFFu);
    }
    return (Noise(x / 4, y / 4, false) & 0xFFE0E0E0u) | 0x00101010u;
  });
}

std::vector<Bytes> Slice(const Bytes& picture, int count, int threads) {
  std::vector<Bytes> strips;
  EXPECT_TRUE(SlicePicture(picture, strips, count, kSliceRows, threads));
  return strips;
}

TEST(PngCodingMemo, StripsAreTheSameWhateverTheThreadsAndCloseToCodingsOfTheirOwn) {
  const struct {
    const char* what;
    ArgbPixels pixels;
  } pictures[] = {
      {"photo", MakePicture(300, 3000,
                            [](int x, int y) {
                              return (Noise(x / 4, y / 4, false) & 0xFFE0E0E0u) | 0x00101010u;
                            })},
      {"text above a photo", MixedPage(300, 3000)},
  };
  for (const auto& p : pictures) {
    SCOPED_TRACE(p.what);
    const Bytes picture = EncodeBmp32(p.pixels);
    const std::vector<Bytes> one = Slice(picture, 12, 1);
    ASSERT_EQ(one.size(), 12u);
    for (int threads : {2, 4}) EXPECT_EQ(Slice(picture, 12, threads), one) << threads;

    std::size_t shared = 0, own = 0;
    for (int i = 0; i < 12; ++i) {
      ArgbPixels rows;
      ASSERT_TRUE(AllocateArgb(rows, 300, 250));
      std::memcpy(rows.Row(0), p.pixels.Row(250 * i), 300 * 250 * 4);
      shared += one[static_cast<std::size_t>(i)].size();
      own += EncodePng(rows).size();
    }
    EXPECT_LE(static_cast<double>(shared), 1.01 * static_cast<double>(own));
  }
}

}  // namespace
}  // namespace tessellon
