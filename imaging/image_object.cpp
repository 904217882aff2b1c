/*
 * Implements ImageObject over one ArgbPixels buffer. Loading clears the object and hands the bytes
 * to DecodePicture, and CreateBlank allocates through AllocateArgb and then zeroes the buffer.
 * DrawTo copies clipped rows with memcpy, and EncodeToBytes picks an encoder by its number. Each
 * filling path starts with Clear, so a failure leaves the object empty rather than holding the
 * previous picture.
 */
#include "imaging/image_object.h"

#include <algorithm>
#include <cstring>

#include "imaging/picture_codecs.h"
#include "imaging/png_encoder.h"

namespace tessellon {

// picture_ starts empty here, so the assignment's Clear and deep copy do all the work.
ImageObject::ImageObject(const ImageObject& other) { *this = other; }

ImageObject& ImageObject::operator=(const ImageObject& other) {
  if (this == &other) return *this;
  Clear();
  // When the size bound or memory refuses the allocation, this object ends up empty even though
  // the source holds pixels.
  if (!other.IsEmpty() && AllocateArgb(picture_, other.Width(), other.Height())) {
    std::memcpy(picture_.pixels.get(), other.picture_.pixels.get(),
                static_cast<std::size_t>(Width()) * Height() * 4);
  }
  return *this;
}

bool ImageObject::LoadFromBytes(const Bytes& bytes, DecodeFailure* why) {
  return LoadFromBytes(bytes.data(), bytes.size(), why);
}

bool ImageObject::LoadFromBytes(const std::uint8_t* data, std::size_t size, DecodeFailure* why) {
  Clear();
  return DecodePicture(data, size, picture_, why);
}

bool ImageObject::CreateBlank(int width, int height) {
  Clear();
  if (!AllocateArgb(picture_, width, height)) return false;
  std::memset(picture_.pixels.get(), 0, static_cast<std::size_t>(width) * height * 4);
  return true;
}

void ImageObject::DrawTo(ImageObject& target, int targetX, int targetY, int sourceX, int sourceY,
                         int width, int height) const {
  // Drawing onto itself is refused, since memcpy between overlapping rows of one buffer is
  // undefined.
  if (IsEmpty() || target.IsEmpty() || &target == this) return;
  // Clip the rectangle against the source and then the target, in 64 bits.
  std::int64_t sx = sourceX, sy = sourceY, tx = targetX, ty = targetY, w = width, h = height;
  // Moves a negative start a up to 0, shifting the paired coordinate b by the same amount and
  // shortening the length, then trims the length to the limit. Example: sourceX -3 and width 10
  // over a source 5 wide give sx 0, tx + 3 and w 7, then w 5.
  auto clip = [&](std::int64_t& a, std::int64_t& b, std::int64_t& length, std::int64_t limit) {
    if (a < 0) length += a, b -= a, a = 0;
    if (a + length > limit) length = limit - a;
  };
  clip(sx, tx, w, Width());
  clip(sy, ty, h, Height());
  // A negative target start moves sx forward and shortens w by the same amount, so the end stays
  // within the source as already clipped.
  clip(tx, sx, w, target.Width());
  clip(ty, sy, h, target.Height());
  // A rectangle wholly outside either picture leaves a length of zero or below, and nothing is
  // copied.
  if (w <= 0 || h <= 0) return;
  for (std::int64_t row = 0; row < h; ++row) {
    std::memcpy(target.picture_.Row(static_cast<int>(ty + row)) + tx,
                picture_.Row(static_cast<int>(sy + row)) + sx, static_cast<std::size_t>(w) * 4);
  }
}

Bytes ImageObject::EncodeToBytes(int format) const {
  if (IsEmpty()) return {};
  switch (format) {
    case kEncodeBmp:
      return EncodeBmp32(picture_);
    case kEncodeJpeg:
      return EncodeJpeg(picture_);
    case kEncodeGif:
      return EncodeGif(picture_);
    case kEncodeTiff:
      return EncodeTiff(picture_);
    case kEncodePng:
      return EncodePng(picture_);
    default:
      return {};
  }
}

}  // namespace tessellon
