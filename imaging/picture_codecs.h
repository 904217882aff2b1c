// Decoders and encoders between encoded picture files in memory and ArgbPixels.
//
// These are the imaging module's stand-ins for a platform's picture codecs. Each
// decoder reads a whole file held in memory, never reads past its end, refuses a
// picture larger than the bound of picture_limits.h before allocating it, and
// reports any broken file by returning false with `out` left empty; no library
// message is printed. A JPEG that ends early, or whose compressed data the
// library had to skip or guess, is broken. Each encoder returns the bytes of a
// complete, valid file, or empty Bytes when the picture is empty or the library
// fails. All routines are stateless and may run on several threads at once.

#ifndef TESSELLON_IMAGING_PICTURE_CODECS_H_
#define TESSELLON_IMAGING_PICTURE_CODECS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "codec/text.h"
#include "imaging/argb_pixels.h"

namespace tessellon {

// The format an encoded picture's first bytes announce.
enum class PictureFormat { kUnknown, kBmp, kGif, kJpeg, kPng, kTiff };
PictureFormat SniffPictureFormat(const std::uint8_t* data, std::size_t size);

// Decodes any supported format: BMP, GIF (first frame on its logical screen), JPEG,
// PNG and TIFF (first page).
bool DecodePicture(const std::uint8_t* data, std::size_t size, ArgbPixels& out);

bool DecodeBmp(const std::uint8_t* data, std::size_t size, ArgbPixels& out);
bool DecodeGif(const std::uint8_t* data, std::size_t size, ArgbPixels& out);
bool DecodeJpeg(const std::uint8_t* data, std::size_t size, ArgbPixels& out);
bool DecodePng(const std::uint8_t* data, std::size_t size, ArgbPixels& out);
bool DecodeTiff(const std::uint8_t* data, std::size_t size, ArgbPixels& out);

// The width and height that the decoder of the picture's format would report,
// read from the file's header without decoding a pixel: PNG's IHDR, JPEG's
// start-of-frame marker, GIF's logical screen (a side of 0 taken from the first
// frame), BMP's info or core header (a top-down file's rows counted), TIFF's
// first directory. False, leaving both untouched, for an unknown format, a header
// that cannot be read, or a size above the bound. True does not promise that the
// pixels decode: a file may end before the rows its header announces.
bool ReadPictureSize(const std::uint8_t* data, std::size_t size, int& width, int& height);

bool ReadBmpSize(const std::uint8_t* data, std::size_t size, int& width, int& height);
bool ReadGifSize(const std::uint8_t* data, std::size_t size, int& width, int& height);
bool ReadJpegSize(const std::uint8_t* data, std::size_t size, int& width, int& height);
bool ReadPngSize(const std::uint8_t* data, std::size_t size, int& width, int& height);
bool ReadTiffSize(const std::uint8_t* data, std::size_t size, int& width, int& height);

// Where a decoder that can write 24-bit rows directly puts them.
struct Bgr24Target {
  // Called once with the picture's size (already within the bound); false refuses.
  std::function<bool(int width, int height)> start;
  // Where row y (from the top) goes: width x 3 bytes, blue, green, red.
  std::function<std::uint8_t*(int y)> row;
};

// A JPEG straight into 24-bit rows, skipping the 32-bit picture. False for a
// broken file (as for DecodeJpeg), a refused size, or a CMYK file (which
// DecodeJpeg handles).
bool DecodeJpegToBgr24(const std::uint8_t* data, std::size_t size, const Bgr24Target& target);

// Reads a JPEG row by row, so that a long picture need not be held whole (the
// slicer encodes each strip as soon as its rows are in). CMYK files are refused
// here; DecodeJpeg reads them.
class JpegRowReader {
 public:
  JpegRowReader();
  ~JpegRowReader();
  JpegRowReader(const JpegRowReader&) = delete;
  JpegRowReader& operator=(const JpegRowReader&) = delete;

  // Reads the header and prepares decoding; `data` must outlive the reader. False
  // for a broken or CMYK file or a size above the bound.
  bool Open(const std::uint8_t* data, std::size_t size);
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The next `count` rows as ARGB pixels into `rows` (count x Width() values).
  // False on a decoding error, a file cut short or garbled data (seen at the
  // latest when the last row is read, which also reads the file's end); the
  // reader is then finished.
  bool ReadRows(std::uint32_t* rows, int count);

 private:
  struct Job;
  std::unique_ptr<Job> job_;
  int width_ = 0;
  int height_ = 0;
};

// BMP: 32 bits per pixel with a version 4 header whose bit fields keep alpha,
// bottom row first.
Bytes EncodeBmp32(const ArgbPixels& picture);
// JPEG: quality 75, 4:2:0, alpha laid over white (FlattenOnWhite).
Bytes EncodeJpeg(const ArgbPixels& picture);
// GIF: one frame; the exact colours when there are at most 256 (pixels with alpha
// below 128 share one transparent entry), otherwise the nearest colours of a
// 6 x 6 x 6 cube.
Bytes EncodeGif(const ArgbPixels& picture);
// TIFF: 8-bit RGBA with unassociated alpha, LZW with horizontal differencing.
Bytes EncodeTiff(const ArgbPixels& picture);

}  // namespace tessellon

#endif  // TESSELLON_IMAGING_PICTURE_CODECS_H_
