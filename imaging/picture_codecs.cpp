/*
 * Holds the shared pixel allocation and the format dispatch of the decoders. SniffPictureFormat
 * matches the file's leading signature, and DecodePicture and ReadPictureSize hand the bytes to
 * the routine for that format. Both report kNotAPicture for null data or an unknown signature.
 * AllocateArgb is where a picture's size meets the bound and its buffer is made and advised for
 * huge pages.
 */
#include "imaging/picture_codecs.h"

#include <cstring>
#include <new>

#include "imaging/large_buffers.h"
#include "imaging/picture_limits.h"

namespace tessellon {

bool AllocateArgb(ArgbPixels& picture, std::int64_t width, std::int64_t height) {
  // Resetting first makes every false return leave the picture empty.
  picture = ArgbPixels();
  if (!PictureSizeAllowed(width, height)) return false;
  // Both sides are at least 1 and their product is within 2^27, so this product cannot overflow.
  std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // nothrow new turns a failed allocation into a null pointer and a false return instead of an
  // exception; the pixels are not initialised.
  picture.pixels.reset(new (std::nothrow) std::uint32_t[count]);
  if (picture.pixels == nullptr) return false;
  AdviseHugePages(picture.pixels.get(), count * 4);
  // The size is set only once the buffer exists, so a failed call never leaves a size without
  // pixels.
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  return true;
}

PictureFormat SniffPictureFormat(const std::uint8_t* data, std::size_t size) {
  // The length is passed explicitly because the TIFF signatures hold a NUL, and it is checked
  // before memcmp so that no byte past the end is compared.
  auto starts = [&](const char* magic, std::size_t n) {
    return size >= n && std::memcmp(data, magic, n) == 0;
  };
  if (starts("BM", 2)) return PictureFormat::kBmp;
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return PictureFormat::kGif;
  if (starts("\xFF\xD8\xFF", 3)) return PictureFormat::kJpeg;
  if (starts("\x89PNG\r\n\x1A\n", 8)) return PictureFormat::kPng;
  if (starts("II*\0", 4) || starts("MM\0*", 4)) return PictureFormat::kTiff;
  return PictureFormat::kUnknown;
}

bool DecodePicture(const std::uint8_t* data, std::size_t size, ArgbPixels& out,
                   DecodeFailure* why) {
  // out is emptied before the null check, so even the first failure returns it empty.
  out = ArgbPixels();
  if (data == nullptr) return Fail(why, DecodeFailure::kNotAPicture);
  switch (SniffPictureFormat(data, size)) {
    case PictureFormat::kBmp:
      return DecodeBmp(data, size, out, why);
    case PictureFormat::kGif:
      return DecodeGif(data, size, out, why);
    case PictureFormat::kJpeg:
      return DecodeJpeg(data, size, out, why);
    case PictureFormat::kPng:
      return DecodePng(data, size, out, why);
    case PictureFormat::kTiff:
      return DecodeTiff(data, size, out, why);
    case PictureFormat::kUnknown:
      break;
  }
  return Fail(why, DecodeFailure::kNotAPicture);
}

bool ReadPictureSize(const std::uint8_t* data, std::size_t size, int& width, int& height,
                     DecodeFailure* why) {
  // Unlike DecodePicture, this routine does not reset width and height; only the format readers
  // assign them.
  if (data == nullptr) return Fail(why, DecodeFailure::kNotAPicture);
  switch (SniffPictureFormat(data, size)) {
    case PictureFormat::kBmp:
      return ReadBmpSize(data, size, width, height, why);
    case PictureFormat::kGif:
      return ReadGifSize(data, size, width, height, why);
    case PictureFormat::kJpeg:
      return ReadJpegSize(data, size, width, height, why);
    case PictureFormat::kPng:
      return ReadPngSize(data, size, width, height, why);
    case PictureFormat::kTiff:
      return ReadTiffSize(data, size, width, height, why);
    case PictureFormat::kUnknown:
      break;
  }
  return Fail(why, DecodeFailure::kNotAPicture);
}

}  // namespace tessellon
