// PictureRows: the rows of an encoded picture, top row first, for the streaming
// resize, the smart cuts' profile and the page thumbnail.
//
// The rows come from a PictureRowReader (picture_row_reader.h): a JPEG, a PNG,
// a BMP or a TIFF that it streams is decoded a few rows (or one band) at a time
// as they are asked for, so a long picture is never held whole; every other
// picture is decoded whole as DecodePicture decodes it and its rows handed out
// from memory. Either way a row is what DibBitmap::LoadFromPictureBytes would
// hold: ARGB pixels with any alpha laid over white (FlattenOnWhite), so the top
// byte means nothing.
//
// One object reads one picture; the encoded bytes must outlive it. One thread at
// a time (the resize reads on one thread and scales on another).

#ifndef TESSELLON_IMAGING_PICTURE_ROWS_H_
#define TESSELLON_IMAGING_PICTURE_ROWS_H_

#include <cstddef>
#include <cstdint>

#include "imaging/decode_failure.h"
#include "imaging/picture_row_reader.h"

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

  int Width() const { return rows_.Width(); }
  int Height() const { return rows_.Height(); }
  // True when the rows are decoded as they are read rather than held whole.
  bool Streams() const { return rows_.Streams(); }

  // The next `count` rows into `rows` (count x Width() pixels). False when the
  // rows are not there (asked past the last row) or do not decode (a streamed
  // file cut short or garbled, found at the latest with its last row); `why`
  // then says why.
  bool Read(std::uint32_t* rows, int count, DecodeFailure* why);

 private:
  PictureRowReader rows_;
  bool opaque_ = false;  // a streamed JPEG: no alpha to lay over white
};

}  // namespace tessellon

#endif  // TESSELLON_IMAGING_PICTURE_ROWS_H_
