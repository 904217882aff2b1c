// Measuring pictures held as encoded bytes and cutting them into strips.
//
// The upload flow measures the working picture and cuts it into the strips it
// uploads; the resize flow measures its result. Every routine is stateless and
// safe to call from any thread.

#ifndef TESSELLON_IMAGING_PICTURE_SLICING_H_
#define TESSELLON_IMAGING_PICTURE_SLICING_H_

#include <cstdint>
#include <functional>
#include <vector>

#include "codec/text.h"
#include "imaging/decode_failure.h"
#include "imaging/strip_format.h"
#include "imaging/strip_layout.h"

namespace tessellon {

// The width or height in pixels of the picture in `picture`, 0 when it cannot be
// measured. When the bytes up to their first zero byte are the name of an existing
// file (code page 936), that file is measured instead.
std::int32_t MeasurePictureWidth(const Bytes& picture);
std::int32_t MeasurePictureHeight(const Bytes& picture);

// Both at once: the size the file's header announces (see ReadPictureSize in
// picture_codecs.h), read without decoding a pixel, so measuring a long picture
// costs no more than a small one. 0 x 0 for an unknown format, an unreadable
// header or a size above the bound of picture_limits.h, and then `failure` says
// why; also for a file too small to hold the pixels its header declares
// (kDamaged), which is told from the header and the file's size alone. A file
// cut short after its header still measures; decoding it (slicing, resizing,
// CheckPictureDecodes) finds the damage. The size is the picture as shown (a
// JPEG's or TIFF's orientation applied).
struct PictureSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  DecodeFailure failure = DecodeFailure::kNone;
};
PictureSize MeasurePicture(const Bytes& picture);

// Decodes every pixel of the picture to see that the file is whole, and keeps
// none: kNone when it decodes, otherwise why not. A picture PictureRowReader
// streams (picture_row_reader.h) is read a few rows at a time, in no more
// memory than those rows; others are decoded whole and let go. For sending an
// untouched file as it is, which nothing else would decode, and for finding
// the damage of a picture sliced as it is read before any strip is sent.
DecodeFailure CheckPictureDecodes(const Bytes& picture);

// Cuts the picture into the strips `layout` gives along `direction` (kSliceRows or
// kSliceColumns), as StripLayout makes them or cut positions of the caller's own,
// and fills `strips` with one file per rectangle, in the order of `layout`: a
// PNG file (png_encoder.h) unless `format` names another (see strip_format.h).
//
// Memory: stacked rows are read from the picture as the strips need them
// (PictureRowReader), so that a JPEG, a PNG that is not interlaced, a BMP that
// is not run-length coded and a TIFF shown as stored or mirrored are never held
// whole: besides the encoded bytes, the pixels held are one strip per encoding
// thread (each thread reads its next strip's rows, then encodes them) and the
// reader's few rows. A progressive JPEG is the exception within its format:
// libjpeg keeps every coefficient of the picture until its last scan (3 bytes
// a pixel with colours sampled 4:2:0, 6 with full colour). Other pictures (a
// GIF, an interlaced PNG, a CMYK or turned JPEG or TIFF, a run-length BMP) and
// side-by-side columns, every one of which takes a part of every row, are
// decoded whole first. SlicePicture itself keeps every encoded strip until the
// end; SlicePictureTo hands each over as soon as it is made.
//
// With a format other than PNG and a `sample` given, the strip in the middle of
// the layout is encoded once more as PNG and both sizes are put in `sample`: a
// measure of how the format compares with PNG on this picture, for one strip's
// extra encoding.
//
// Returns false with `strips` empty when the rectangles do not tile the picture
// along the direction (StripsTilePicture: every row or column exactly once, in
// order), the bytes do not decode, or an encoding fails. The strips are encoded on
// up to `threads` threads (0: one per processor). When the bytes do not decode,
// `why`, when given, says why (a damaged file is caught here, where its pixels
// are decoded once); it is kNone for any other failure.
struct StripSample {
  int index = -1;             // the strip measured; -1 when none was
  std::int64_t bytes = 0;     // its size in the chosen format
  std::int64_t pngBytes = 0;  // its size as PNG
};
bool SlicePicture(const Bytes& picture, std::vector<Bytes>& strips,
                  const std::vector<StripRect>& layout, int direction, int threads = 0,
                  DecodeFailure* why = nullptr, const StripFormat& format = {},
                  StripSample* sample = nullptr);

// Takes one encoded strip: its position in the layout and its bytes.
// Returns false to stop the slicing: no strip is encoded after that, though
// one already encoded on another thread may still arrive (see SlicePictureTo).
using StripSink = std::function<bool(int index, Bytes&& strip)>;

// The same cut, with each strip handed to `sink` as soon as it is encoded
// instead of all of them at the end: in any order, each exactly once, from the
// threads that encode them (this thread too), so `sink` must be safe to call
// from several threads at once. It may block: the encoders that wait for it
// hold back the decoding, which is how a caller bounds the encoded strips it
// holds; the picture is decoded once either way (its rows read as the strips
// need them where SliceReadsRowsAsItGoes says so).
//
// Returns true when every strip was encoded and accepted. False when the
// rectangles do not tile the picture, the bytes do not decode (`why` then says
// why; a damage found part way through comes after earlier strips were handed
// over), an encoding fails, or `sink` said stop. After a failure or a stop no
// further strip is made, but each encoding thread may still hand over the one
// strip it had finished when that happened (the sink is not called under a
// lock, so that it may block); the calls under way end before this returns.
bool SlicePictureTo(const Bytes& picture, const std::vector<StripRect>& layout, int direction,
                    const StripSink& sink, int threads = 0, DecodeFailure* why = nullptr,
                    const StripFormat& format = {}, StripSample* sample = nullptr);

// True when SlicePictureTo would read this picture's rows as the strips need
// them (stacked rows of a picture PictureRowReader streams), so that damage in
// its later rows is found only after earlier strips were handed over; false
// when the picture is decoded whole, and any damage found, before the first
// strip. Reads the header alone.
bool SliceReadsRowsAsItGoes(const Bytes& picture, int direction);

// The same with the layout StripLayout gives for `count` equal strips: every strip
// but the last has height (or width) = picture height (width) / count, truncated,
// and the last one also takes the rows (columns) that division leaves over.
//
// Returns false with `strips` empty when the count is below 2 or larger than the
// picture's height (rows) or width (columns), the direction is neither kSliceRows
// nor kSliceColumns, the bytes do not decode, or an encoding fails; `why` as
// above.
bool SlicePicture(const Bytes& picture, std::vector<Bytes>& strips, int count, int direction,
                  int threads = 0, DecodeFailure* why = nullptr, const StripFormat& format = {});

}  // namespace tessellon

#endif  // TESSELLON_IMAGING_PICTURE_SLICING_H_
