// Decoders and encoders between encoded picture files in memory and ArgbPixels.
//
// These are the imaging module's stand-ins for a platform's picture codecs. Each
// decoder reads a whole file held in memory, never reads past its end, refuses a
// picture larger than the bound of picture_limits.h before allocating it, and
// reports any broken file by returning false with `out` left empty; no library
// message is printed. When `why` is given, a failure stores there why it failed
// (decode_failure.h): a file of a known format that ends early, whose data the
// library found corrupt (a bad checksum, garbled compressed data it had to skip
// or guess), or that is too small to hold the pixels its header declares under
// its format's best compression, is damaged. Those size bounds are checked from
// the header alone, before any pixel is allocated, by the size readers too.
//
// The orientation recorded in a JPEG's Exif block or a TIFF's Orientation tag is
// applied (picture_orientation.h): sizes and pixels are the picture as shown.
// Each encoder returns the bytes of a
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
#include "imaging/decode_failure.h"

namespace tessellon {

// The format an encoded picture's first bytes announce.
enum class PictureFormat { kUnknown, kBmp, kGif, kJpeg, kPng, kTiff };
PictureFormat SniffPictureFormat(const std::uint8_t* data, std::size_t size);

// Decodes any supported format: BMP, GIF (first frame on its logical screen), JPEG,
// PNG and TIFF (first page).
bool DecodePicture(const std::uint8_t* data, std::size_t size, ArgbPixels& out,
                   DecodeFailure* why = nullptr);

bool DecodeBmp(const std::uint8_t* data, std::size_t size, ArgbPixels& out,
               DecodeFailure* why = nullptr);
bool DecodeGif(const std::uint8_t* data, std::size_t size, ArgbPixels& out,
               DecodeFailure* why = nullptr);
bool DecodeJpeg(const std::uint8_t* data, std::size_t size, ArgbPixels& out,
                DecodeFailure* why = nullptr);
bool DecodePng(const std::uint8_t* data, std::size_t size, ArgbPixels& out,
               DecodeFailure* why = nullptr);
bool DecodeTiff(const std::uint8_t* data, std::size_t size, ArgbPixels& out,
                DecodeFailure* why = nullptr);

// The width and height that the decoder of the picture's format would report,
// read from the file's header without decoding a pixel: PNG's IHDR, JPEG's
// start-of-frame marker, GIF's logical screen (a side of 0 taken from the first
// frame), BMP's info or core header (a top-down file's rows counted), TIFF's
// first directory, with sides swapped by an orientation of 5 to 8. False,
// leaving both untouched, for an unknown format, a header that cannot be read, a
// size above the bound, a file too small for that size, or a TIFF page whose
// samples DecodeTiff does not read (floating-point or signed: kNotAPicture).
// True does not promise that the pixels decode: a file may end before the rows
// its header announces.
bool ReadPictureSize(const std::uint8_t* data, std::size_t size, int& width, int& height,
                     DecodeFailure* why = nullptr);

bool ReadBmpSize(const std::uint8_t* data, std::size_t size, int& width, int& height,
                 DecodeFailure* why = nullptr);
bool ReadGifSize(const std::uint8_t* data, std::size_t size, int& width, int& height,
                 DecodeFailure* why = nullptr);
bool ReadJpegSize(const std::uint8_t* data, std::size_t size, int& width, int& height,
                  DecodeFailure* why = nullptr);
bool ReadPngSize(const std::uint8_t* data, std::size_t size, int& width, int& height,
                 DecodeFailure* why = nullptr);
bool ReadTiffSize(const std::uint8_t* data, std::size_t size, int& width, int& height,
                  DecodeFailure* why = nullptr);

// Where a decoder that can write 24-bit rows directly puts them.
struct Bgr24Target {
  // Called once with the picture's size (already within the bound); false refuses.
  std::function<bool(int width, int height)> start;
  // Where row y (from the top) goes: width x 3 bytes, blue, green, red.
  std::function<std::uint8_t*(int y)> row;
};

// A JPEG straight into 24-bit rows, skipping the 32-bit picture. False for a
// broken file (as for DecodeJpeg), a refused size, a CMYK file or one shown
// turned or mirrored (both of which DecodeJpeg handles); `why` as for DecodeJpeg,
// kNotAPicture for those two.
bool DecodeJpegToBgr24(const std::uint8_t* data, std::size_t size, const Bgr24Target& target,
                       DecodeFailure* why = nullptr);

// Decodes every row of a JPEG into one row's memory and drops it: true when the
// whole file decodes as DecodeJpeg would, without holding the picture. For
// checking a file that is to be sent as it is.
bool CheckJpegDecodes(const std::uint8_t* data, std::size_t size, DecodeFailure* why = nullptr);

// Reads a JPEG row by row, so that a long picture need not be held whole (the
// slicer encodes each strip as soon as its rows are in). CMYK files, and files
// whose orientation shows their rows in another order (3 to 8), are refused
// here; DecodeJpeg reads them. A mirrored file (2) comes out mirrored back.
class JpegRowReader {
 public:
  JpegRowReader();
  ~JpegRowReader();
  JpegRowReader(const JpegRowReader&) = delete;
  JpegRowReader& operator=(const JpegRowReader&) = delete;

  // Reads the header and prepares decoding; `data` must outlive the reader. False
  // for a broken or CMYK or turned file or a size above the bound; `why` as for
  // DecodeJpeg, kNotAPicture for what DecodeJpeg reads instead. With a
  // minWidth and minHeight above 0 the rows are decoded at 1/2, 1/4 or 1/8 of
  // the picture's size (libjpeg's DCT scaling, several times faster) when that
  // still gives at least that many pixels; Width and Height tell the size
  // decoded. Such rows differ slightly from a full decode scaled down.
  bool Open(const std::uint8_t* data, std::size_t size, DecodeFailure* why = nullptr,
            int minWidth = 0, int minHeight = 0);
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The next `count` rows as ARGB pixels into `rows` (count x Width() values).
  // False on a decoding error, a file cut short or garbled data (seen at the
  // latest when the last row is read, which also reads the file's end); the
  // reader is then finished; `why` then says why.
  bool ReadRows(std::uint32_t* rows, int count, DecodeFailure* why = nullptr);

 private:
  struct Job;
  std::unique_ptr<Job> job_;
  bool mirrored_ = false;
  int width_ = 0;
  int height_ = 0;
};

// Reads a PNG row by row, as JpegRowReader reads a JPEG (the resize streams
// through it). Interlaced files, whose rows come in passes over the whole
// picture, are refused here; DecodePng reads them. Rows are DecodePng's.
class PngRowReader {
 public:
  PngRowReader();
  ~PngRowReader();
  PngRowReader(const PngRowReader&) = delete;
  PngRowReader& operator=(const PngRowReader&) = delete;

  // Reads the header and prepares decoding; `data` must outlive the reader. False
  // for a broken or interlaced file or a size above the bound; `why` as for
  // DecodePng, kNotAPicture for an interlaced file.
  bool Open(const std::uint8_t* data, std::size_t size, DecodeFailure* why = nullptr);
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The next `count` rows as ARGB pixels into `rows` (count x Width() values).
  // False when fewer rows are left, or on damage (found at the latest with the
  // last row); the reader is then finished and `why` says why.
  bool ReadRows(std::uint32_t* rows, int count, DecodeFailure* why = nullptr);

 private:
  struct Job;
  std::unique_ptr<Job> job_;
  int width_ = 0;
  int height_ = 0;
  int rowsLeft_ = 0;
};

// Reads a BMP's rows from the top, each converted from the file's bytes as it
// is asked for (a bottom-up file's too: the rows are in memory, so any order
// is as cheap), so that a long picture is never held whole. Run-length files
// (RLE8, RLE4), whose rows are found only by reading every run before them,
// are refused here (kNotAPicture); DecodeBmp reads them. Rows are DecodeBmp's.
class BmpRowReader {
 public:
  BmpRowReader();
  ~BmpRowReader();
  BmpRowReader(const BmpRowReader&) = delete;
  BmpRowReader& operator=(const BmpRowReader&) = delete;

  // Reads the header; `data` must outlive the reader. False for a file
  // DecodeBmp refuses from its header (`why` as it says) or a run-length file
  // (kNotAPicture). Stored rows cannot be damaged once the header is read: the
  // header check has seen that every one of them is in the file.
  bool Open(const std::uint8_t* data, std::size_t size, DecodeFailure* why = nullptr);
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The next `count` rows as ARGB pixels into `rows` (count x Width() values).
  // False when fewer rows are left.
  bool ReadRows(std::uint32_t* rows, int count, DecodeFailure* why = nullptr);

 private:
  struct Job;
  std::unique_ptr<Job> job_;
  int width_ = 0;
  int height_ = 0;
  int nextRow_ = 0;
};

// Reads a TIFF's first page from the top, a band of rows at a time as the
// rows are asked for: a row for interleaved samples in strips (libtiff's
// scanlines), a strip of every plane for samples in planes, a row of tiles for
// tiled pages, and a strip (or a row of tiles) for the pages libtiff's RGBA
// reader reads. Only one band of decoded pixels is held, beside libtiff's own
// buffer of the strip or tile it decodes; a band the caller takes whole goes
// straight into its rows. Pages whose orientation (3 to 8) shows their rows in
// another order are refused here (kNotAPicture); DecodeTiff reads them. A
// mirrored page (2) comes out mirrored back. Rows are DecodeTiff's, which
// reads every page through the same bands.
class TiffRowReader {
 public:
  TiffRowReader();
  ~TiffRowReader();
  TiffRowReader(const TiffRowReader&) = delete;
  TiffRowReader& operator=(const TiffRowReader&) = delete;

  // Reads the first directory and prepares decoding; `data` must outlive the
  // reader. False for a page DecodeTiff refuses before its pixels (`why` as it
  // says) or a turned one (kNotAPicture).
  bool Open(const std::uint8_t* data, std::size_t size, DecodeFailure* why = nullptr);
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The next `count` rows as ARGB pixels into `rows` (count x Width() values).
  // False when fewer rows are left, or when a strip or tile does not read or
  // decode (kDamaged) or a band cannot be allocated (kNoMemory); the reader is
  // then finished and `why` says why.
  bool ReadRows(std::uint32_t* rows, int count, DecodeFailure* why = nullptr);

  struct Job;  // the page being read; shared with DecodeTiff

 private:
  std::unique_ptr<Job> job_;
  int width_ = 0;
  int height_ = 0;
  int rowsLeft_ = 0;
};

// BMP: 32 bits per pixel with a version 4 header whose bit fields keep alpha,
// bottom row first.
Bytes EncodeBmp32(const ArgbPixels& picture);
// JPEG: quality 75, 4:2:0, alpha laid over white (FlattenOnWhite).
Bytes EncodeJpeg(const ArgbPixels& picture);
// The same at `quality` (1-100): colours sampled 4:2:0 below
// kFullChromaJpegQuality and 4:4:4 from it up, where the halved colour of
// 4:2:0 would be the largest loss left (coloured text on a plain ground).
inline constexpr int kFullChromaJpegQuality = 90;
Bytes EncodeJpeg(const ArgbPixels& picture, int quality);
// WebP through libwebp: lossy at `quality` (1-100) or lossless, alpha kept.
// Empty for a side above 16383, the format's bound. Lossy encoding may change
// the colour under fully transparent pixels in `picture` itself (some libwebp
// releases flatten those areas in place to shrink the file); lossless leaves
// every pixel as it was.
Bytes EncodeWebp(const ArgbPixels& picture, int quality, bool lossless);
// GIF: one frame; the exact colours when there are at most 256 (pixels with alpha
// below 128 share one transparent entry), otherwise the nearest colours of a
// 6 x 6 x 6 cube.
Bytes EncodeGif(const ArgbPixels& picture);
// TIFF: 8-bit RGBA with unassociated alpha, LZW with horizontal differencing.
Bytes EncodeTiff(const ArgbPixels& picture);

}  // namespace tessellon

#endif  // TESSELLON_IMAGING_PICTURE_CODECS_H_
