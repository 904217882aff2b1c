// DibBitmap: a device-independent bitmap kept as its packed byte image.
//
// The byte image is what a BMP file holds after its 14-byte file header: a 40-byte
// info header (positive height, so rows are stored bottom row first), the colour
// table for 1, 4 and 8 bits per pixel, and the pixel rows, each padded to a multiple
// of four bytes. The object reads and writes single pixels on it, creates blank
// bitmaps, loads BMP files and decoded pictures, and encodes itself as a BMP file.
// A component of its own; the Resampler works on it, and the streaming resize
// writes its BMP results in the same layout and is tested against the two. One
// thread at a time.
//
// Accepted depths: 1, 4, 8, 16, 24 and 32 bits per pixel. Colours are passed as
// COLORREF values: red in bits 0-7, green 8-15, blue 16-23, the top byte 0.
// Every operation that fills the object empties it first, so a failed load leaves
// it empty, never holding the previous picture.

#ifndef TESSELLON_IMAGING_DIB_BITMAP_H_
#define TESSELLON_IMAGING_DIB_BITMAP_H_

#include <cstdint>

#include "codec/text.h"
#include "imaging/argb_pixels.h"
#include "imaging/decode_failure.h"

namespace tessellon {

inline constexpr std::int32_t kInvalidColor = -1;  // 0xFFFFFFFF

class DibBitmap {
 public:
  DibBitmap() = default;
  DibBitmap(const DibBitmap&) = default;  // copies the byte image
  DibBitmap& operator=(const DibBitmap&) = default;
  DibBitmap(DibBitmap&&) noexcept = default;
  DibBitmap& operator=(DibBitmap&&) noexcept = default;
  ~DibBitmap() = default;

  // Loads a BMP file of any variant a BMP reader meets (see picture_codecs.h:
  // core and info headers 12 to 124 bytes, 1 to 32 bits, top-down or bottom-up,
  // BI_RGB, BI_BITFIELDS, RLE8, RLE4) as a 24-bit bitmap, which keeps every colour
  // such a file can hold; an alpha channel is laid over white (FlattenOnWhite).
  // False, leaving the object empty, for empty or broken bytes.
  bool LoadFromBmpBytes(const Bytes& data);

  // Loads BMP file bytes laid out as this object writes them: more than 54
  // bytes, width and height (the low 16 bits at file offsets 18 and 22) above 0, a
  // bit count (offset 28) among the accepted depths. The bitmap is created at that
  // size and depth and its byte image taken from the last bytes of the input; the
  // info header is then rewritten as this object's own. False, leaving the object
  // empty, when any of that does not hold or the input is too short.
  bool LoadFromBmpMemory(const Bytes& data);

  // Takes a decoded picture as a 24-bit bitmap, alpha laid over white. False,
  // leaving the object empty, when `picture` is empty or too large.
  bool LoadFromPicture(const ArgbPixels& picture);

  // Decodes any picture file the imaging module reads (BMP, GIF, JPEG, PNG, TIFF)
  // straight into a 24-bit bitmap, alpha laid over white. False, leaving the
  // object empty, for empty or broken bytes or a picture above the bound; `why`,
  // when given, then says why (as DecodePicture does).
  bool LoadFromPictureBytes(const std::uint8_t* data, std::size_t size,
                            DecodeFailure* why = nullptr);

  // Creates a bitmap of width x height at `bitsPerPixel`: black for 16, 24 and 32
  // bits, colour-table entry 0 otherwise (black as well). False, leaving the object
  // empty, for an unaccepted depth, a side below 1, or a size above the bound of
  // picture_limits.h.
  bool Create(int width, int height, int bitsPerPixel);

  // Re-creates the bitmap at another accepted depth and copies every pixel over
  // (to the nearest table colour for 1, 4 and 8 bits). False, leaving the bitmap
  // as it was, for an empty object or an unaccepted depth.
  bool ConvertDepth(int bitsPerPixel);

  // Copies the rectangle (sourceX, sourceY, width, height) of this bitmap to
  // (targetX, targetY) of `target`, pixel by pixel through ReadPixel/WritePixel;
  // width or height below 0 mean "to the edge". Parts outside either bitmap are
  // skipped. False when either bitmap is empty.
  bool DrawTo(DibBitmap& target, int sourceX = 0, int sourceY = 0, int width = -1, int height = -1,
              int targetX = 0, int targetY = 0) const;

  // Readers of the byte image; each gives 0 (or null) when the object is empty.
  std::int32_t Width() const;
  std::int32_t Height() const;
  std::int32_t BitCount() const;
  const std::uint8_t* ImageAddress() const;
  const std::uint8_t* PixelAddress() const;
  std::int32_t PixelSize() const;                 // Height() x Stride()
  const std::uint8_t* ColorTableAddress() const;  // null above 15 bits per pixel
  std::int32_t ColorTableSize() const;            // bytes: 4 per entry
  std::int32_t Stride() const;                    // bytes per pixel row

  // Bytes in a row of `bits` bits, padded to a multiple of four bytes. Rows of
  // the widest bitmap allowed (2^27 pixels of 32 bits) pass 32 bits, hence the
  // 64-bit argument; the result fits 32 bits for any row up to 2^36 bits.
  static std::int32_t StrideFor(std::int64_t bits);

  // The bitmap as a BMP file: "BM", the file size, two zero words, the pixel data
  // offset (54 + colour table), then the byte image. An empty object gives only
  // the 14-byte file header (size 14, offset 54).
  Bytes EncodeBmp() const;

  // EncodeBmp without a copy of the pixels: the bitmap's bytes move into the
  // result and the object is left empty.
  Bytes TakeBmp();

  // A copy of the pixel rows (bottom row first); empty for an empty object.
  Bytes PixelBytes() const;

  // The COLORREF of pixel (x, y), zero-based from the top-left corner;
  // kInvalidColor outside the bitmap or for an empty object.
  std::int32_t ReadPixel(int x, int y) const;

  // Stores `colour` at (x, y): exactly at 24 and 32 bits, to 5 bits a channel at
  // 16 bits, as the nearest table colour at 1, 4 and 8 bits. False outside the
  // bitmap or for an empty object.
  bool WritePixel(int x, int y, std::int32_t colour);

 private:
  // The resampler writes whole pictures straight into the pixel rows.
  friend class Resampler;

  // The pixel rows, writable; null when empty.
  std::uint8_t* MutablePixelAddress();
  void Release() { image_.clear(); }
  bool SetFormat(int width, int height, int bitsPerPixel);
  std::size_t RowOffset(int y) const;  // of pixel row y counted from the top

  Bytes image_;
};

// The colour tables a new bitmap of 1, 4 or 8 bits gets: 8, 64 and 1024 bytes of
// blue, green, red, 0 entries.
const Bytes& Palette2();
const Bytes& Palette16();
const Bytes& Palette256();

}  // namespace tessellon

#endif  // TESSELLON_IMAGING_DIB_BITMAP_H_
