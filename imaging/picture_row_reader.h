// PictureRowReader: the rows of an encoded picture, top row first, exactly as
// DecodePicture gives them (ARGB, alpha kept), read as they are asked for
// wherever the format allows, so that a long picture is never held whole.
//
// Streamed, holding no more than a few rows or one band of the file's own:
// a JPEG that JpegRowReader reads (not CMYK, orientation 1 or 2), a PNG that
// is not interlaced, a BMP whose rows are stored as they are (not run-length
// coded), and a TIFF shown as stored or mirrored (orientation 1 or 2). Each
// format's row reader is in picture_codecs.h. Every other picture (a GIF, an
// interlaced PNG, whose rows come in passes over the whole picture, a CMYK or
// turned JPEG or TIFF, a run-length BMP) is decoded whole when it is opened
// and its rows are handed out from memory; the whole picture is let go with
// its last row.
//
// One object reads one picture; the encoded bytes must outlive it. One thread
// at a time.

#ifndef TESSELLON_IMAGING_PICTURE_ROW_READER_H_
#define TESSELLON_IMAGING_PICTURE_ROW_READER_H_

#include <cstddef>
#include <cstdint>

#include "imaging/argb_pixels.h"
#include "imaging/decode_failure.h"
#include "imaging/picture_codecs.h"

namespace tessellon {

class PictureRowReader {
 public:
  PictureRowReader() = default;
  PictureRowReader(const PictureRowReader&) = delete;
  PictureRowReader& operator=(const PictureRowReader&) = delete;

  // Reads the picture's header (and, when it is not streamed, every pixel).
  // False when the bytes do not decode; `why` then says why, as DecodePicture
  // would. A streamed picture's damage past its header is found only by Read.
  //
  // With minWidth and minHeight above 0 a streamed JPEG may be decoded at a
  // reduced size that is at least that large (JpegRowReader::Open); Width and
  // Height then tell that size. Other pictures come at their own size.
  bool Open(const std::uint8_t* data, std::size_t size, DecodeFailure* why, int minWidth = 0,
            int minHeight = 0);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // True when the rows are decoded as they are read rather than held whole.
  bool Streams() const { return streaming_ != Streaming::kNone; }

  // The next `count` rows into `rows` (count x Width() pixels). False when
  // the rows are not there (asked past the last row) or do not decode (a
  // streamed file cut short or garbled, found at the latest with its last
  // row); `why` then says why.
  bool Read(std::uint32_t* rows, int count, DecodeFailure* why);

 private:
  friend bool PictureRowsStream(const std::uint8_t* data, std::size_t size);
  enum class Streaming { kNone, kJpeg, kPng, kBmp, kTiff };
  // Opens the format's row reader; false (kNotAPicture for what only the
  // whole-picture decoder reads) when the picture is not streamed.
  bool OpenStreamed(const std::uint8_t* data, std::size_t size, DecodeFailure* why, int minWidth,
                    int minHeight);

  JpegRowReader jpeg_;
  PngRowReader png_;
  BmpRowReader bmp_;
  TiffRowReader tiff_;
  ArgbPixels whole_;
  Streaming streaming_ = Streaming::kNone;
  int width_ = 0;
  int height_ = 0;
  int nextRow_ = 0;
};

// True when PictureRowReader reads this picture's rows as they are asked for
// rather than decoding it whole: the format's row reader is opened on the
// header and let go, no pixel decoded.
bool PictureRowsStream(const std::uint8_t* data, std::size_t size);

}  // namespace tessellon

#endif  // TESSELLON_IMAGING_PICTURE_ROW_READER_H_
