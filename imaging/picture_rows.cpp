#include "imaging/picture_rows.h"

namespace tessellon {

bool PictureRows::Open(const std::uint8_t* data, std::size_t size, DecodeFailure* why) {
  streaming_ = false;
  whole_ = ArgbPixels();
  width_ = height_ = nextRow_ = 0;
  if (data == nullptr) return Fail(why, DecodeFailure::kNotAPicture);
  if (SniffPictureFormat(data, size) == PictureFormat::kJpeg) {
    DecodeFailure streamed = DecodeFailure::kNone;
    if (jpeg_.Open(data, size, &streamed)) {
      streaming_ = true;
      width_ = jpeg_.Width();
      height_ = jpeg_.Height();
      return true;
    }
    // Only what DecodeJpeg reads instead (CMYK, a turned picture) is decoded
    // again; a damaged file fails once.
    if (streamed != DecodeFailure::kNotAPicture) return Fail(why, streamed);
  }
  if (!DecodePicture(data, size, whole_, why)) return false;
  width_ = whole_.width;
  height_ = whole_.height;
  return true;
}

bool PictureRows::Read(std::uint32_t* rows, int count, DecodeFailure* why) {
  if (count < 0 || count > height_ - nextRow_) return Fail(why, DecodeFailure::kNotAPicture);
  if (streaming_) {
    // A JPEG has no alpha: its rows are already as shown over white.
    if (!jpeg_.ReadRows(rows, count, why)) return false;
  } else {
    const std::size_t n = static_cast<std::size_t>(width_) * static_cast<std::size_t>(count);
    const std::uint32_t* from = whole_.Row(nextRow_);
    for (std::size_t i = 0; i < n; ++i) rows[i] = FlattenOnWhite(from[i]);
  }
  nextRow_ += count;
  // The whole picture is let go with its last row.
  if (!streaming_ && nextRow_ == height_) whole_ = ArgbPixels();
  return true;
}

}  // namespace tessellon
