// ImageObject: one decoded picture (or blank bitmap) held as 32-bit ARGB pixels.
//
// It decodes a picture file held in memory (BMP, GIF, JPEG, PNG or TIFF), makes a
// blank transparent bitmap of a given size, copies a rectangle of one picture into
// another one to one, and encodes the picture with one of five encoders chosen by
// number. The slicer is its user. An object is used by one thread at a time.
//
// The picture is decoded completely when it is loaded, so the object keeps no copy
// of the encoded bytes and no stream over them.

#ifndef TESSELLON_IMAGING_IMAGE_OBJECT_H_
#define TESSELLON_IMAGING_IMAGE_OBJECT_H_

#include <cstdint>

#include "codec/text.h"
#include "imaging/argb_pixels.h"
#include "imaging/decode_failure.h"

namespace tessellon {

// Encoder numbers of EncodeToBytes.
inline constexpr int kEncodeBmp = 1;
inline constexpr int kEncodeJpeg = 2;
inline constexpr int kEncodeGif = 3;
inline constexpr int kEncodeTiff = 4;
inline constexpr int kEncodePng = 5;

class ImageObject {
 public:
  ImageObject() = default;
  // A copy holds its own copy of the pixels.
  ImageObject(const ImageObject& other);
  ImageObject& operator=(const ImageObject& other);
  ImageObject(ImageObject&&) noexcept = default;
  ImageObject& operator=(ImageObject&&) noexcept = default;
  ~ImageObject() = default;

  // True when no picture is held.
  bool IsEmpty() const { return picture_.IsEmpty(); }

  // Decodes a whole picture file. On success the object holds the picture (GIF:
  // its first frame; TIFF: its first page) and returns true. On failure (empty or
  // broken bytes, an unknown format, a picture above the bound of
  // picture_limits.h) it returns false and the object is empty; `why`, when
  // given, then says why (as DecodePicture does).
  bool LoadFromBytes(const Bytes& bytes, DecodeFailure* why = nullptr);
  bool LoadFromBytes(const std::uint8_t* data, std::size_t size, DecodeFailure* why = nullptr);

  // Makes a blank 32-bit ARGB bitmap, every pixel 0 (transparent black). False,
  // leaving the object empty, when a side is below 1 or the size passes the bound.
  bool CreateBlank(int width, int height);

  // Takes over decoded pixels (empty pixels make the object empty).
  void Adopt(ArgbPixels&& picture) { picture_ = std::move(picture); }

  // The pixels, row-major from the top; null when empty.
  const ArgbPixels& Pixels() const { return picture_; }
  std::uint32_t* MutablePixels() { return picture_.pixels.get(); }

  int Width() const { return picture_.width; }
  int Height() const { return picture_.height; }

  // Drops the picture; width and height become 0.
  void Clear() { picture_ = ArgbPixels(); }

  // Copies the rectangle (sourceX, sourceY, width, height) of this picture into
  // `target` at (targetX, targetY), one pixel to one pixel; the copied pixels
  // replace the target's (alpha included). The parts of the rectangle that fall
  // outside either picture are skipped. Nothing happens when either is empty.
  void DrawTo(ImageObject& target, int targetX, int targetY, int sourceX, int sourceY, int width,
              int height) const;

  // The picture encoded by encoder `format`: 1 BMP, 2 JPEG, 3 GIF, 4 TIFF, 5 PNG
  // (lossless: palette, RGB or RGBA, as png_encoder.h says). Empty Bytes for an
  // empty object, any other number, or a failed encoding.
  Bytes EncodeToBytes(int format) const;

 private:
  ArgbPixels picture_;
};

}  // namespace tessellon

#endif  // TESSELLON_IMAGING_IMAGE_OBJECT_H_
