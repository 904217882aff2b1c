#include "imaging/row_scaler.h"

#include <algorithm>

#include "imaging/picture_limits.h"

namespace tessellon {

namespace {

// Averages of up to this many samples keep their three channel sums in one
// 64-bit word (each below 255 x 8224 < 2^21) and are divided by a
// multiplication: for a sum n below 256 x d, (n x (2^35 / d + 1)) >> 35 is n / d
// truncated, since the error, below n / 2^35, stays below 1 / d while
// n x d < 2^35. Larger ones keep 64-bit sums per channel and divide.
constexpr std::int64_t kMaxPackedSamples = 8224;
constexpr int kReciprocalShift = 35;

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
  wideSums_ = samples_ > kMaxPackedSamples;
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
  if (average && !Allocate(sums_, wideSums_ ? columns * 3 : columns)) return false;
  return true;
}

bool RowScaler::PushRow(const std::uint32_t* row) {
  if (Finished()) return true;
  const bool made = !average_ ? PushNearest(row) : PushAveraged(row);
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

namespace {

// A pixel's three channels spread over one 64-bit word, 21 bits apart, so that
// the sums of up to kMaxPackedSamples pixels add up in one addition each.
inline std::uint64_t Spread(std::uint32_t p) {
  return (p & 0xFFu) | (std::uint64_t{p & 0xFF00u} << 13) | (std::uint64_t{p & 0xFF0000u} << 26);
}
constexpr std::uint64_t kLane = (std::uint64_t{1} << 21) - 1;

// The sums of one source row over each result column's block (its whole
// columns, then its right column), times `weight`, added to `sums` unless
// `first`; or, when `out` is given, the result row's averages written there.
// kWhole is the number of whole columns when it is known to be 1 or 2 (the
// usual reductions up to a third), else 0.
template <int kWhole>
void AveragePacked(const std::uint32_t* row, int newWidth, const std::int32_t* firstColumn,
                   const std::int32_t* rightColumn, std::int64_t xw, std::uint64_t weight,
                   bool first, std::uint64_t* sums, std::uint8_t* out, std::uint64_t reciprocal) {
  for (int x = 0; x < newWidth; ++x) {
    std::uint64_t s = 0;
    const std::uint32_t* p = row + firstColumn[x];
    if constexpr (kWhole == 1) {
      s = Spread(p[0]);
    } else if constexpr (kWhole == 2) {
      s = Spread(p[0]) + Spread(p[1]);
    } else {
      for (std::int64_t k = 0; k < xw; ++k) s += Spread(p[k]);
    }
    s = (s + Spread(row[rightColumn[x]])) * weight;
    if (!first) s += sums[x];
    if (out == nullptr) {
      sums[x] = s;
      continue;
    }
    out[0] = static_cast<std::uint8_t>(((s & kLane) * reciprocal) >> kReciprocalShift);
    out[1] = static_cast<std::uint8_t>((((s >> 21) & kLane) * reciprocal) >> kReciprocalShift);
    out[2] = static_cast<std::uint8_t>(((s >> 42) * reciprocal) >> kReciprocalShift);
    out += 3;
  }
}

// The same with a 64-bit sum for each channel, divided exactly.
void AverageWide(const std::uint32_t* row, int newWidth, const std::int32_t* firstColumn,
                 const std::int32_t* rightColumn, std::int64_t xw, std::uint64_t weight, bool first,
                 std::uint64_t* sums, std::uint8_t* out, std::uint64_t samples) {
  for (int x = 0; x < newWidth; ++x, sums += 3) {
    std::uint64_t s0 = 0, s1 = 0, s2 = 0;
    auto add = [&](std::uint32_t v) {
      s0 += v & 0xFF;
      s1 += (v >> 8) & 0xFF;
      s2 += (v >> 16) & 0xFF;
    };
    const std::uint32_t* p = row + firstColumn[x];
    for (std::int64_t k = 0; k < xw; ++k) add(p[k]);
    add(row[rightColumn[x]]);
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
    out[0] = static_cast<std::uint8_t>(s0 / samples);
    out[1] = static_cast<std::uint8_t>(s1 / samples);
    out[2] = static_cast<std::uint8_t>(s2 / samples);
    out += 3;
  }
}

}  // namespace

bool RowScaler::PushAveraged(const std::uint32_t* row) {
  // Result row y samples the source rows r0 + 1 ... r0 + yw and then its bottom
  // row rb (counted from 1), r0 = yr (y - 1) / 1000, rb = max(1, yr y / 1000);
  // rb is r0 + yw or the row after it, so the rows of one result row follow each
  // other and the next result row begins after them. The bottom row is counted
  // twice when it is also the block's last whole row. When yw is 0 (enlarging),
  // a result row samples its bottom row alone, which several may share.
  while (next_ <= newHeight_) {
    const std::int64_t r0 = yr_ * (next_ - 1) / 1000;
    const std::int64_t bottom = std::max<std::int64_t>(1, yr_ * next_ / 1000) - 1;
    const std::uint64_t weight =
        (sourceRow_ >= r0 && sourceRow_ < r0 + yw_ ? 1 : 0) + (sourceRow_ == bottom ? 1 : 0);
    if (weight == 0) return true;  // a row no result row samples
    const bool completes = sourceRow_ == bottom;
    std::uint8_t* out = completes ? rowAt_(static_cast<int>(next_ - 1)) : nullptr;
    if (wideSums_) {
      AverageWide(row, newWidth_, firstColumn_.data(), rightColumn_.data(), xw_, weight,
                  rowsIn_ == 0, sums_.data(), out, static_cast<std::uint64_t>(samples_));
    } else if (xw_ == 1) {
      AveragePacked<1>(row, newWidth_, firstColumn_.data(), rightColumn_.data(), xw_, weight,
                       rowsIn_ == 0, sums_.data(), out, reciprocal_);
    } else if (xw_ == 2) {
      AveragePacked<2>(row, newWidth_, firstColumn_.data(), rightColumn_.data(), xw_, weight,
                       rowsIn_ == 0, sums_.data(), out, reciprocal_);
    } else {
      AveragePacked<0>(row, newWidth_, firstColumn_.data(), rightColumn_.data(), xw_, weight,
                       rowsIn_ == 0, sums_.data(), out, reciprocal_);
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
