#include "imaging/picture_rows.h"

namespace tessellon {

bool PictureRows::Open(const std::uint8_t* data, std::size_t size, DecodeFailure* why, int minWidth,
                       int minHeight) {
  streaming_ = Streaming::kNone;
  whole_ = ArgbPixels();
  width_ = height_ = nextRow_ = 0;
  if (data == nullptr) return Fail(why, DecodeFailure::kNotAPicture);
  const PictureFormat format = SniffPictureFormat(data, size);
  if (format == PictureFormat::kJpeg || format == PictureFormat::kPng) {
    DecodeFailure streamed = DecodeFailure::kNone;
    const bool jpeg = format == PictureFormat::kJpeg;
    if (jpeg ? jpeg_.Open(data, size, &streamed, minWidth, minHeight)
             : png_.Open(data, size, &streamed)) {
      streaming_ = jpeg ? Streaming::kJpeg : Streaming::kPng;
      width_ = jpeg ? jpeg_.Width() : png_.Width();
      height_ = jpeg ? jpeg_.Height() : png_.Height();
      return true;
    }
    // Only what the whole-picture decoder reads instead (a CMYK or turned JPEG,
    // an interlaced PNG) is decoded again; a damaged file fails once.
    if (streamed != DecodeFailure::kNotAPicture) return Fail(why, streamed);
  }
  if (!DecodePicture(data, size, whole_, why)) return false;
  width_ = whole_.width;
  height_ = whole_.height;
  return true;
}

bool PictureRows::Read(std::uint32_t* rows, int count, DecodeFailure* why) {
  if (count < 0 || count > height_ - nextRow_) return Fail(why, DecodeFailure::kNotAPicture);
  const std::size_t n = static_cast<std::size_t>(width_) * static_cast<std::size_t>(count);
  if (streaming_ == Streaming::kJpeg) {
    // A JPEG has no alpha: its rows are already as shown over white.
    if (!jpeg_.ReadRows(rows, count, why)) return false;
  } else if (streaming_ == Streaming::kPng) {
    if (!png_.ReadRows(rows, count, why)) return false;
    for (std::size_t i = 0; i < n; ++i) rows[i] = FlattenOnWhite(rows[i]);
  } else {
    const std::uint32_t* from = whole_.Row(nextRow_);
    for (std::size_t i = 0; i < n; ++i) rows[i] = FlattenOnWhite(from[i]);
  }
  nextRow_ += count;
  // The whole picture is let go with its last row.
  if (streaming_ == Streaming::kNone && nextRow_ == height_) whole_ = ArgbPixels();
  return true;
}

}  // namespace tessellon
