#include "imaging/cut_profile.h"

#include <algorithm>
#include <cstdlib>

#include "imaging/picture_rows.h"

namespace tessellon {
namespace {

// The rows decoded at a time: enough to keep the decoder busy, small beside
// the picture.
constexpr int kBandRows = 64;

inline std::uint32_t Difference(std::uint32_t a, std::uint32_t b) {
  const int dr = static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF);
  const int dg = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
  const int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
  return static_cast<std::uint32_t>(std::abs(dr) + std::abs(dg) + std::abs(db));
}

// Adds the scores of `row` (row `y` of the picture) to `profile`; `above` is
// the row before it, or null for the first.
void AddRow(const std::uint32_t* row, const std::uint32_t* above, std::int32_t y,
            CutProfile& profile) {
  std::uint64_t rowScore = 0;
  std::uint64_t* columns = profile.columns.data();
  for (std::int32_t x = 0; x < profile.width; ++x) {
    std::uint32_t score = x > 0 ? Difference(row[x], row[x - 1]) : 0;
    if (above != nullptr) score += Difference(row[x], above[x]);
    columns[x] += score;
    rowScore += score;
  }
  profile.rows[static_cast<std::size_t>(y)] = rowScore;
}

void Start(CutProfile& profile, std::int32_t width, std::int32_t height) {
  profile.width = width;
  profile.height = height;
  profile.rows.assign(static_cast<std::size_t>(height), 0);
  profile.columns.assign(static_cast<std::size_t>(width), 0);
}

}  // namespace

CutProfile CutProfileOfPixels(const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                              std::int32_t stride) {
  CutProfile profile;
  if (pixels == nullptr || width < 1 || height < 1 || stride < width) return profile;
  Start(profile, width, height);
  const std::uint32_t* above = nullptr;
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint32_t* row = pixels + static_cast<std::size_t>(y) * stride;
    AddRow(row, above, y, profile);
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
  CutProfile building;
  Start(building, width, height);
  // The band, with the last row of the band before kept in front of it.
  const std::size_t w = static_cast<std::size_t>(width);
  std::vector<std::uint32_t> band(w * (kBandRows + 1));
  for (std::int32_t y = 0; y < height;) {
    const int count = std::min(kBandRows, height - y);
    if (!reader.Read(band.data() + w, count, why)) return false;
    for (int i = 0; i < count; ++i) {
      const std::uint32_t* row = band.data() + w * static_cast<std::size_t>(i + 1);
      AddRow(row, y + i > 0 ? row - w : nullptr, y + i, building);
    }
    y += count;
    std::copy_n(band.data() + w * static_cast<std::size_t>(count), w, band.data());
  }
  profile = std::move(building);
  return true;
}

}  // namespace tessellon
