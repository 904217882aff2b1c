#include "app/pages/page_thumbnail.h"

#include <algorithm>

#include "imaging/argb_pixels.h"
#include "imaging/picture_rows.h"
#include "imaging/png_encoder.h"
#include "imaging/row_scaler.h"

namespace tessellon {

Bytes PageThumbnail(const Bytes& picture, const StripRect& first) {
  PictureRows rows;
  if (picture.empty() || !rows.Open(picture.data(), picture.size(), nullptr)) return {};
  if (first.x < 0 || first.y < 0 || first.width < 1 || first.height < 1 ||
      first.x + std::int64_t{first.width} > rows.Width() ||
      first.y + std::int64_t{first.height} > rows.Height()) {
    return {};
  }
  const int shownRows = std::min(first.height, first.width);
  const int width = std::min(first.width, kThumbnailWidth);
  const int height = std::max(1, static_cast<int>(std::int64_t{shownRows} * width / first.width));

  ArgbPixels thumbnail;
  if (!AllocateArgb(thumbnail, width, height)) return {};
  std::vector<std::uint8_t> scaled(static_cast<std::size_t>(width) * 3);
  RowScaler scaler;
  auto rowAt = [&scaled](int) { return scaled.data(); };
  auto rowDone = [&thumbnail, &scaled, width](int y) {
    std::uint32_t* out = thumbnail.Row(y);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* bgr = &scaled[static_cast<std::size_t>(x) * 3];
      out[x] = 0xFF000000u | std::uint32_t{bgr[2]} << 16 | std::uint32_t{bgr[1]} << 8 | bgr[0];
    }
    return true;
  };
  if (!scaler.Start(first.width, shownRows, width, height, true, rowAt, rowDone)) return {};

  std::vector<std::uint32_t> row(static_cast<std::size_t>(rows.Width()));
  for (int y = 0; y < first.y + shownRows && !scaler.Finished(); ++y) {
    if (!rows.Read(row.data(), 1, nullptr)) return {};
    if (y >= first.y && !scaler.PushRow(row.data() + first.x)) return {};
  }
  if (!scaler.Finished()) return {};
  return EncodePng(thumbnail);
}

}  // namespace tessellon
