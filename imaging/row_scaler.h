// RowScaler: the resampler's two scalers worked a source row at a time.
//
// Source rows go in from the top, one after the other; each result row comes out
// as soon as the last source row it samples has gone in, so only the rows of one
// result row are ever held, however tall the picture. The samples, weights and
// truncations are those of Resampler::ScaleNearest and Resampler::ScaleAverage
// (resampler.h), so the result is the same pixel for pixel: a box average sums
// the same source pixels, only in another order (each source row's columns
// first), and integer sums do not depend on the order.
//
// One object scales one picture; one thread at a time. Source pixels are 32-bit
// values whose three low bytes are three channels (ARGB's blue, green, red); the
// top byte is never looked at. Result rows are 24-bit, the channels' bytes in
// that same order (ARGB in, blue, green, red out, as a BMP stores them).

#ifndef TESSELLON_IMAGING_ROW_SCALER_H_
#define TESSELLON_IMAGING_ROW_SCALER_H_

#include <cstdint>
#include <functional>
#include <vector>

namespace tessellon {

class RowScaler {
 public:
  // Where result row y (0 = top) is to be written: room for newWidth x 3 bytes.
  using RowAddress = std::function<std::uint8_t*(int y)>;
  // Called once result row y has been written there, rows in order; false stops
  // the scaling.
  using RowDone = std::function<bool(int y)>;

  RowScaler() = default;
  RowScaler(const RowScaler&) = delete;
  RowScaler& operator=(const RowScaler&) = delete;

  // Prepares the scaling of a sourceWidth x sourceHeight picture to newWidth x
  // newHeight, by nearest sample when `average` is false. Rows are put where
  // `rowAt` says, then handed to `rowDone`. False for a side below 1, a new size
  // past the bound of picture_limits.h, or when memory runs out.
  bool Start(int sourceWidth, int sourceHeight, int newWidth, int newHeight, bool average,
             RowAddress rowAt, RowDone rowDone);

  // Takes the next source row (sourceWidth pixels) and makes every result row it
  // completes. False only when rowDone refused a row; once every result row is
  // made (Finished), further rows are ignored and it returns true. Rows that no
  // result row samples are skipped at once.
  bool PushRow(const std::uint32_t* row);

  // True once every result row has been made.
  bool Finished() const { return next_ > newHeight_; }

 private:
  bool PushAveraged(const std::uint32_t* row);
  bool PushNearest(const std::uint32_t* row);

  int sourceWidth_ = 0, sourceHeight_ = 0, newWidth_ = 0, newHeight_ = 0;
  bool average_ = true;
  std::int64_t xr_ = 0, yr_ = 0, xw_ = 0, yw_ = 0;
  std::int64_t samples_ = 1;
  std::uint64_t reciprocal_ = 0;  // for dividing packed sums by samples_
  bool wideSums_ = false;         // a 64-bit sum per channel rather than packed
  std::int64_t sourceRow_ = 0;    // zero-based index of the next source row
  std::int64_t next_ = 1;         // the result row being made, counted from 1
  std::vector<std::int32_t> firstColumn_, rightColumn_;
  std::int64_t rowsIn_ = 0;  // source rows summed into the result row being made
  // The sums of the result row being made: one packed word per column, or three.
  std::vector<std::uint64_t> sums_;
  RowAddress rowAt_;
  RowDone rowDone_;
};

}  // namespace tessellon

#endif  // TESSELLON_IMAGING_ROW_SCALER_H_
