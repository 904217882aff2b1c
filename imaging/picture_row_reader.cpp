/*
 * PictureRowReader opens a picture through its format's row reader when that reader takes it, and
 * otherwise decodes it whole with DecodePicture into `whole_`. Read then either forwards to the
 * chosen row reader or copies rows out of `whole_`, advancing `nextRow_` in both cases.
 * `streaming_` records which path Open chose, and Open must come before Read. PictureRowsStream
 * tries the streaming path alone, without keeping the reader.
 */
#include "imaging/picture_row_reader.h"

#include <cstring>

namespace tessellon {

bool PictureRowReader::OpenStreamed(const std::uint8_t* data, std::size_t size, DecodeFailure* why,
                                    int minWidth, int minHeight) {
  // GIF and unknown bytes fall through to kNotAPicture, which Open reads as the signal to try the
  // whole-picture decoder.
  switch (SniffPictureFormat(data, size)) {
    case PictureFormat::kJpeg:
      if (!jpeg_.Open(data, size, why, minWidth, minHeight)) return false;
      streaming_ = Streaming::kJpeg;
      width_ = jpeg_.Width();
      height_ = jpeg_.Height();
      return true;
    case PictureFormat::kPng:
      if (!png_.Open(data, size, why)) return false;
      streaming_ = Streaming::kPng;
      width_ = png_.Width();
      height_ = png_.Height();
      return true;
    case PictureFormat::kBmp:
      if (!bmp_.Open(data, size, why)) return false;
      streaming_ = Streaming::kBmp;
      width_ = bmp_.Width();
      height_ = bmp_.Height();
      return true;
    case PictureFormat::kTiff:
      if (!tiff_.Open(data, size, why)) return false;
      streaming_ = Streaming::kTiff;
      width_ = tiff_.Width();
      height_ = tiff_.Height();
      return true;
    case PictureFormat::kGif:
    case PictureFormat::kUnknown:
      break;
  }
  return Fail(why, DecodeFailure::kNotAPicture);
}

bool PictureRowReader::Open(const std::uint8_t* data, std::size_t size, DecodeFailure* why,
                            int minWidth, int minHeight) {
  streaming_ = Streaming::kNone;
  whole_ = ArgbPixels();
  // Reset first, so after a failed Open Width and Height are 0 and any Read of a count above 0
  // fails.
  width_ = height_ = nextRow_ = 0;
  if (data == nullptr) return Fail(why, DecodeFailure::kNotAPicture);
  DecodeFailure streamed = DecodeFailure::kNone;
  if (OpenStreamed(data, size, &streamed, minWidth, minHeight)) return true;
  // Only what the whole-picture decoder reads instead is decoded again; a
  // damaged file fails once.
  if (streamed != DecodeFailure::kNotAPicture) return Fail(why, streamed);
  if (!DecodePicture(data, size, whole_, why)) return false;
  width_ = whole_.width;
  height_ = whole_.height;
  return true;
}

bool PictureRowReader::Read(std::uint32_t* rows, int count, DecodeFailure* why) {
  // Rejects reads past the last row: with height 10 and nextRow_ 8, count 3 fails while count 2
  // succeeds.
  if (count < 0 || count > height_ - nextRow_) return Fail(why, DecodeFailure::kNotAPicture);
  if (count == 0) return true;
  switch (streaming_) {
    case Streaming::kJpeg:
      if (!jpeg_.ReadRows(rows, count, why)) return false;
      break;
    case Streaming::kPng:
      if (!png_.ReadRows(rows, count, why)) return false;
      break;
    case Streaming::kBmp:
      if (!bmp_.ReadRows(rows, count, why)) return false;
      break;
    case Streaming::kTiff:
      if (!tiff_.ReadRows(rows, count, why)) return false;
      break;
    case Streaming::kNone:
      // Copies `count` rows in one block: width 100 and count 3 give 1200 bytes.
      std::memcpy(rows, whole_.Row(nextRow_),
                  static_cast<std::size_t>(width_) * static_cast<std::size_t>(count) * 4);
      break;
  }
  nextRow_ += count;
  // The whole picture is let go with its last row.
  if (streaming_ == Streaming::kNone && nextRow_ == height_) whole_ = ArgbPixels();
  return true;
}

bool PictureRowsStream(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr) return false;
  PictureRowReader reader;
  // A null `why` and zero minimum sizes: only the header is read, and the reader is dropped on
  // return.
  return reader.OpenStreamed(data, size, nullptr, 0, 0);
}

}  // namespace tessellon
