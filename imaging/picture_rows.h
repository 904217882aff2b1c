// PictureRows: the rows of an encoded picture, top row first, for the streaming
// resize.
//
// A JPEG that JpegRowReader reads (not CMYK, orientation 1 or 2) and a PNG that
// PngRowReader reads (not interlaced) are decoded a few rows at a time as they
// are asked for, so a long picture is never held whole. Every other picture
// (other formats, a CMYK JPEG, one shown turned, an interlaced PNG) is decoded
// whole as DecodePicture decodes it and its rows handed out from memory. Either
// way a row is what DibBitmap::LoadFromPictureBytes would hold: ARGB pixels with
// any alpha laid over white (FlattenOnWhite), so the top byte means nothing.
//
// One object reads one picture; the encoded bytes must outlive it. One thread at
// a time (the resize reads on one thread and scales on another).

#ifndef TESSELLON_IMAGING_PICTURE_ROWS_H_
#define TESSELLON_IMAGING_PICTURE_ROWS_H_

#include <cstddef>
#include <cstdint>

#include "imaging/argb_pixels.h"
#include "imaging/decode_failure.h"
#include "imaging/picture_codecs.h"

namespace tessellon {

class PictureRows {
 public:
  PictureRows() = default;
  PictureRows(const PictureRows&) = delete;
  PictureRows& operator=(const PictureRows&) = delete;

  // Reads the picture's header (and, when it is not streamed, every pixel).
  // False when the bytes do not decode; `why` then says why, as DecodePicture
  // would.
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

  // The next `count` rows into `rows` (count x Width() pixels). False when the
  // rows are not there (asked past the last row) or do not decode (a streamed
  // file cut short or garbled, found at the latest with its last row); `why`
  // then says why.
  bool Read(std::uint32_t* rows, int count, DecodeFailure* why);

 private:
  enum class Streaming { kNone, kJpeg, kPng };
  JpegRowReader jpeg_;
  PngRowReader png_;
  ArgbPixels whole_;
  Streaming streaming_ = Streaming::kNone;
  int width_ = 0;
  int height_ = 0;
  int nextRow_ = 0;
};

}  // namespace tessellon

#endif  // TESSELLON_IMAGING_PICTURE_ROWS_H_
