#include "imaging/cut_profile.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <new>

#include "imaging/picture_rows.h"

namespace tessellon {
namespace {

// Rows are decoded in bands of about this many bytes, at most kMaxBandRows
// rows: enough to keep the decoder busy, small beside the picture however wide
// it is.
constexpr std::size_t kBandBytes = std::size_t{256} << 10;
constexpr int kMaxBandRows = 64;

// |a - b| of two channel values, in the form compilers turn into one vector
// instruction per many pixels (max minus min of bytes).
inline std::uint32_t Apart(std::uint8_t a, std::uint8_t b) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(std::max(a, b) - std::min(a, b)));
}

// How much the pixels `a[i]` and `b[i]` differ, summed over red, green and blue
// (the bytes of each pixel other than the one that holds alpha), for i below
// `count`, into `out[i]` (added to it when `add`).
template <bool add>
void Differences(const std::uint32_t* a, const std::uint32_t* b, std::int32_t count,
                 std::uint32_t* out) {
  // The channel bytes of 0xAARRGGBB pixels as laid out in memory.
  static_assert(std::endian::native == std::endian::little);
  const auto* p = reinterpret_cast<const std::uint8_t*>(a);
  const auto* q = reinterpret_cast<const std::uint8_t*>(b);
  for (std::int32_t i = 0; i < count; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) * 4;
    const std::uint32_t d =
        Apart(p[at], q[at]) + Apart(p[at + 1], q[at + 1]) + Apart(p[at + 2], q[at + 2]);
    if constexpr (add) {
      out[i] += d;
    } else {
      out[i] = d;
    }
  }
}

// Adds the scores of `row` (row `y` of the picture) to `profile`; `above` is
// the row before it, or null for the first. `scores` is room for a row's
// pixel scores. The loops are kept free of branches so the compiler can run
// them over many pixels at once: the pass costs about what decoding does.
void AddRow(const std::uint32_t* row, const std::uint32_t* above, std::int32_t y,
            std::vector<std::uint32_t>& scores, CutProfile& profile) {
  const std::int32_t width = profile.width;
  std::uint32_t* s = scores.data();
  s[0] = 0;
  Differences<false>(row + 1, row, width - 1, s + 1);
  if (above != nullptr) Differences<true>(row, above, width, s);
  std::uint64_t* columns = profile.columns.data();
  std::uint64_t rowScore = 0;
  for (std::int32_t x = 0; x < width; ++x) {
    columns[x] += s[x];
    rowScore += s[x];
  }
  profile.rows[static_cast<std::size_t>(y)] = rowScore;
}

void Start(CutProfile& profile, std::int32_t width, std::int32_t height) {
  profile.width = width;
  profile.height = height;
  profile.rows.assign(static_cast<std::size_t>(height), 0);
  profile.columns.assign(static_cast<std::size_t>(width), 0);
}

// Start, and room for a row's pixel scores; false when memory runs out.
bool TryStart(CutProfile& profile, std::int32_t width, std::int32_t height,
              std::vector<std::uint32_t>& scores) {
  try {
    Start(profile, width, height);
    scores.resize(static_cast<std::size_t>(width));
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

CutProfile CutProfileOfPixels(const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                              std::int32_t stride) {
  CutProfile profile;
  if (pixels == nullptr || width < 1 || height < 1 || stride < width) return profile;
  Start(profile, width, height);
  std::vector<std::uint32_t> scores(static_cast<std::size_t>(width));
  const std::uint32_t* above = nullptr;
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint32_t* row = pixels + static_cast<std::size_t>(y) * stride;
    AddRow(row, above, y, scores, profile);
    above = row;
  }
  return profile;
}

bool ComputeCutProfile(const Bytes& picture, CutProfile& profile, DecodeFailure* why) {
  profile = CutProfile();
  if (why != nullptr) *why = DecodeFailure::kNone;
  PictureRows reader;
  if (!reader.Open(reinterpret_cast<const std::uint8_t*>(picture.data()), picture.size(), why)) {
    return false;
  }
  const std::int32_t width = reader.Width();
  const std::int32_t height = reader.Height();
  if (width < 1 || height < 1) {
    if (why != nullptr) *why = DecodeFailure::kNotAPicture;
    return false;
  }
  const std::size_t w = static_cast<std::size_t>(width);
  const int bandRows =
      static_cast<int>(std::clamp<std::size_t>(kBandBytes / (w * 4), 1, kMaxBandRows));
  // The band, with the last row of the band before kept in front of it. It is
  // allocated without being written, and the profile only once the first band
  // has decoded, so that a small file whose header claims a picture of
  // millions of columns is found damaged before memory of that width is used.
  std::unique_ptr<std::uint32_t[]> band(
      new (std::nothrow) std::uint32_t[w * static_cast<std::size_t>(bandRows + 1)]);
  if (band == nullptr) return Fail(why, DecodeFailure::kNoMemory);
  CutProfile building;
  std::vector<std::uint32_t> scores;
  for (std::int32_t y = 0; y < height;) {
    const int count = std::min(bandRows, height - y);
    if (!reader.Read(band.get() + w, count, why)) return false;
    if (y == 0 && !TryStart(building, width, height, scores)) {
      return Fail(why, DecodeFailure::kNoMemory);
    }
    for (int i = 0; i < count; ++i) {
      const std::uint32_t* row = band.get() + w * static_cast<std::size_t>(i + 1);
      AddRow(row, y + i > 0 ? row - w : nullptr, y + i, scores, building);
    }
    y += count;
    std::copy_n(band.get() + w * static_cast<std::size_t>(count), w, band.get());
  }
  profile = std::move(building);
  return true;
}

}  // namespace tessellon
