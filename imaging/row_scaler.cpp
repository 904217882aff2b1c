#include "imaging/row_scaler.h"

#include <algorithm>

#include "imaging/picture_limits.h"

namespace tessellon {

namespace {

// Averages of up to this many samples are divided by a multiplication: for a
// sum n below 256 x d, (n x (2^55 / d + 1)) >> 55 is n / d truncated whenever
// d^2 < 2^47, and the product stays below 2^64. Their sums also fit 32 bits.
constexpr std::int64_t kMaxNarrowSamples = std::int64_t{1} << 23;
constexpr int kReciprocalShift = 55;

// Replaces `table` by `count` zeros; false when memory runs out.
template <typename T>
bool Allocate(std::vector<T>& table, std::size_t count) {
  try {
    table.assign(count, 0);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

bool RowScaler::Start(int sourceWidth, int sourceHeight, int newWidth, int newHeight, bool average,
                      RowAddress rowAt, RowDone rowDone) {
  if (sourceWidth < 1 || sourceHeight < 1 || !PictureSizeAllowed(newWidth, newHeight)) {
    return false;
  }
  sourceWidth_ = sourceWidth;
  sourceHeight_ = sourceHeight;
  newWidth_ = newWidth;
  newHeight_ = newHeight;
  average_ = average;
  rowAt_ = std::move(rowAt);
  rowDone_ = std::move(rowDone);
  // As in Resampler: the ratios in thousandths, truncated.
  xr_ = std::int64_t{sourceWidth} * 1000 / newWidth;
  yr_ = std::int64_t{sourceHeight} * 1000 / newHeight;
  xw_ = xr_ / 1000;
  yw_ = yr_ / 1000;
  samples_ = (xw_ + 1) * (yw_ + 1);
  wideSums_ = samples_ > kMaxNarrowSamples;
  reciprocal_ = wideSums_ ? 0 : (std::uint64_t{1} << kReciprocalShift) / samples_ + 1;
  sourceRow_ = 0;
  next_ = 1;
  rowsIn_ = 0;
  const std::size_t columns = static_cast<std::size_t>(newWidth);
  if (!Allocate(firstColumn_, columns) || !Allocate(rightColumn_, columns)) return false;
  for (std::int64_t x = 1; x <= newWidth; ++x) {
    firstColumn_[x - 1] = static_cast<std::int32_t>(xr_ * (x - 1) / 1000);
    rightColumn_[x - 1] = static_cast<std::int32_t>(std::max<std::int64_t>(1, xr_ * x / 1000) - 1);
  }
  if (average) {
    if (wideSums_ ? !Allocate(sums64_, columns * 3) : !Allocate(sums32_, columns * 3)) {
      return false;
    }
  }
  return true;
}

bool RowScaler::PushRow(const std::uint32_t* row) {
  if (Finished()) return true;
  const bool made = !average_   ? PushNearest(row)
                    : wideSums_ ? PushAveraged<std::uint64_t>(row)
                                : PushAveraged<std::uint32_t>(row);
  ++sourceRow_;
  return made;
}

bool RowScaler::PushNearest(const std::uint32_t* row) {
  // Result row y takes source row max(1, y * yr / 1000), counted from 1; several
  // result rows may take the same one.
  while (next_ <= newHeight_ && std::max<std::int64_t>(1, next_ * yr_ / 1000) - 1 == sourceRow_) {
    const int y = static_cast<int>(next_ - 1);
    std::uint8_t* out = rowAt_(y);
    const std::int32_t* columns = rightColumn_.data();
    for (int x = 0; x < newWidth_; ++x, out += 3) {
      const std::uint32_t v = row[columns[x]];
      out[0] = static_cast<std::uint8_t>(v);
      out[1] = static_cast<std::uint8_t>(v >> 8);
      out[2] = static_cast<std::uint8_t>(v >> 16);
    }
    if (!rowDone_(y)) return false;
    ++next_;
  }
  return true;
}

template <typename Sum>
bool RowScaler::PushAveraged(const std::uint32_t* row) {
  std::vector<Sum>& sumsTable = [this]() -> std::vector<Sum>& {
    if constexpr (sizeof(Sum) == 4) {
      return sums32_;
    } else {
      return sums64_;
    }
  }();
  // Result row y samples the source rows r0 + 1 ... r0 + yw and then its bottom
  // row rb (counted from 1), r0 = yr (y - 1) / 1000, rb = max(1, yr y / 1000);
  // rb is r0 + yw or the row after it, so the rows of one result row follow each
  // other and the next result row begins after them. The bottom row is counted
  // twice when it is also the block's last whole row. When yw is 0 (enlarging),
  // a result row samples its bottom row alone, which several may share.
  while (next_ <= newHeight_) {
    const std::int64_t r0 = yr_ * (next_ - 1) / 1000;
    const std::int64_t bottom = std::max<std::int64_t>(1, yr_ * next_ / 1000) - 1;
    const Sum weight = static_cast<Sum>((sourceRow_ >= r0 && sourceRow_ < r0 + yw_ ? 1 : 0) +
                                        (sourceRow_ == bottom ? 1 : 0));
    if (weight == 0) return true;  // a row no result row samples
    const bool completes = sourceRow_ == bottom;
    const bool first = rowsIn_ == 0;
    Sum* sums = sumsTable.data();
    const std::int32_t* firstColumn = firstColumn_.data();
    const std::int32_t* rightColumn = rightColumn_.data();
    const std::int64_t xw = xw_;
    std::uint8_t* out = completes ? rowAt_(static_cast<int>(next_ - 1)) : nullptr;
    const std::uint64_t reciprocal = reciprocal_;
    const std::uint64_t samples = static_cast<std::uint64_t>(samples_);
    for (int x = 0; x < newWidth_; ++x, sums += 3) {
      // The block's whole columns, then its right column, of this row.
      Sum s0 = 0, s1 = 0, s2 = 0;
      const std::uint32_t* p = row + firstColumn[x];
      for (std::int64_t k = 0; k < xw; ++k) {
        s0 += p[k] & 0xFF;
        s1 += (p[k] >> 8) & 0xFF;
        s2 += (p[k] >> 16) & 0xFF;
      }
      const std::uint32_t right = row[rightColumn[x]];
      s0 += right & 0xFF;
      s1 += (right >> 8) & 0xFF;
      s2 += (right >> 16) & 0xFF;
      s0 *= weight;
      s1 *= weight;
      s2 *= weight;
      if (!first) {
        s0 += sums[0];
        s1 += sums[1];
        s2 += sums[2];
      }
      if (out == nullptr) {
        sums[0] = s0;
        sums[1] = s1;
        sums[2] = s2;
        continue;
      }
      if constexpr (sizeof(Sum) == 4) {
        out[0] = static_cast<std::uint8_t>((s0 * reciprocal) >> kReciprocalShift);
        out[1] = static_cast<std::uint8_t>((s1 * reciprocal) >> kReciprocalShift);
        out[2] = static_cast<std::uint8_t>((s2 * reciprocal) >> kReciprocalShift);
      } else {
        out[0] = static_cast<std::uint8_t>(s0 / samples);
        out[1] = static_cast<std::uint8_t>(s1 / samples);
        out[2] = static_cast<std::uint8_t>(s2 / samples);
      }
      out += 3;
    }
    if (!completes) {
      ++rowsIn_;
      return true;
    }
    rowsIn_ = 0;
    if (!rowDone_(static_cast<int>(next_ - 1))) return false;
    ++next_;
  }
  return true;
}

}  // namespace tessellon
