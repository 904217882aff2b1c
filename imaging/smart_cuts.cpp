#include "imaging/smart_cuts.h"

#include <algorithm>
#include <cstdlib>

namespace tessellon {
namespace {

// The cut in [lo, hi] (lo <= e <= hi expected but not required) that spares
// most: the quietest position nearest `e`, when it is clearly quiet; else the
// position nearest `e`.
std::int32_t ChooseCut(const std::vector<std::uint64_t>& scores, std::uint64_t quietLimit,
                       std::int32_t e, std::int32_t lo, std::int32_t hi) {
  const std::int32_t equal = std::clamp(e, lo, hi);
  if (lo == hi) return lo;
  std::int32_t best = equal;
  for (std::int32_t p = lo; p <= hi; ++p) {
    const std::uint64_t s = scores[static_cast<std::size_t>(p)];
    const std::uint64_t b = scores[static_cast<std::size_t>(best)];
    if (s < b || (s == b && std::abs(p - e) < std::abs(best - e))) best = p;
  }
  const std::uint64_t bestScore = scores[static_cast<std::size_t>(best)];
  if (bestScore > quietLimit) return equal;
  // Not clearly below what is typical here (twice the best score above the
  // window's median): the window is evenly busy (or evenly plain), and the
  // equal position is as good as any. The median, the score at n / 2 of the n
  // in ascending order, is below 2 * best exactly when more than n / 2 scores
  // are: counted so, without copying a window that may span millions of
  // columns.
  const std::size_t n = static_cast<std::size_t>(hi - lo) + 1;
  std::size_t below = 0;
  for (std::int32_t p = lo; p <= hi; ++p) {
    below += scores[static_cast<std::size_t>(p)] < bestScore * 2 ? 1 : 0;
  }
  if (below > n / 2) return equal;
  return best;
}

}  // namespace

int CountForMaxLength(std::int32_t length, std::int32_t maxLength) {
  if (length < 1 || maxLength < 1) return 0;
  for (std::int64_t count = (std::int64_t{length} + maxLength - 1) / maxLength; count <= length;
       ++count) {
    const std::int64_t step = length / count;
    if (step + length % count <= maxLength) return static_cast<int>(count);
  }
  return length;  // strips of one row always fit
}

std::vector<StripRect> SmartStripLayout(const CutProfile& profile, int count, int direction,
                                        std::int32_t maxLength) {
  std::vector<StripRect> strips = StripLayout(profile.width, profile.height, count, direction);
  const bool rows = direction == kSliceRows;
  const std::vector<std::uint64_t>& scores = rows ? profile.rows : profile.columns;
  const std::int32_t length = rows ? profile.height : profile.width;
  const std::int32_t across = rows ? profile.width : profile.height;
  if (strips.size() < 2 || scores.size() != static_cast<std::size_t>(length)) return strips;

  const std::int32_t step = length / count;
  const std::int32_t d = static_cast<std::int32_t>(std::int64_t{step} * kCutWindowPercent / 100);
  const std::uint64_t quietLimit = kQuietScorePerPixel * static_cast<std::uint64_t>(across);
  const std::int64_t limit = maxLength > 0 ? maxLength : length;

  // cuts[i] is where strip i starts; cuts[count] the far edge.
  std::vector<std::int32_t> cuts(static_cast<std::size_t>(count) + 1);
  cuts[0] = 0;
  cuts[static_cast<std::size_t>(count)] = length;
  for (int i = 1; i < count; ++i) {
    const std::int64_t e = std::int64_t{i} * step;
    const std::int64_t previous = cuts[static_cast<std::size_t>(i) - 1];
    const std::int64_t left = count - i;  // strips still to come after this cut
    // Hard bounds: at least one row per strip, no strip over the limit, and
    // room for what is left to be cut within the limit.
    const std::int64_t hardLo = std::max(previous + 1, length - left * limit);
    const std::int64_t hardHi = std::min(previous + limit, std::int64_t{length} - left);
    // The window: within d of the equal cut and of one step past the cut before.
    const std::int64_t lo = std::max({hardLo, e - d, previous + step - d});
    const std::int64_t hi = std::min({hardHi, e + d, previous + step + d});
    std::int32_t cut = 0;
    if (lo <= hi) {
      cut = ChooseCut(scores, quietLimit, static_cast<std::int32_t>(e),
                      static_cast<std::int32_t>(lo), static_cast<std::int32_t>(hi));
    } else {
      cut = static_cast<std::int32_t>(std::clamp(e, hardLo, std::max(hardLo, hardHi)));
    }
    cuts[static_cast<std::size_t>(i)] = cut;
  }

  std::vector<StripRect> moved;
  moved.reserve(strips.size());
  for (int i = 0; i < count; ++i) {
    const std::int32_t start = cuts[static_cast<std::size_t>(i)];
    const std::int32_t size = cuts[static_cast<std::size_t>(i) + 1] - start;
    moved.push_back(rows ? StripRect{0, start, profile.width, size}
                         : StripRect{start, 0, size, profile.height});
  }
  // A guard for the arithmetic above: the equal layout rather than a bad one.
  if (!StripsTilePicture(moved, profile.width, profile.height, direction)) return strips;
  return moved;
}

}  // namespace tessellon
