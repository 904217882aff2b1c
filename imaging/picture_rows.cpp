#include "imaging/picture_rows.h"

namespace tessellon {

bool PictureRows::Open(const std::uint8_t* data, std::size_t size, DecodeFailure* why, int minWidth,
                       int minHeight) {
  opaque_ = false;
  if (!rows_.Open(data, size, why, minWidth, minHeight)) return false;
  opaque_ = rows_.Streams() && SniffPictureFormat(data, size) == PictureFormat::kJpeg;
  return true;
}

bool PictureRows::Read(std::uint32_t* rows, int count, DecodeFailure* why) {
  if (!rows_.Read(rows, count, why)) return false;
  // A JPEG has no alpha: its rows are already as shown over white.
  if (!opaque_) {
    const std::size_t n = static_cast<std::size_t>(rows_.Width()) * static_cast<std::size_t>(count);
    for (std::size_t i = 0; i < n; ++i) rows[i] = FlattenOnWhite(rows[i]);
  }
  return true;
}

}  // namespace tessellon
