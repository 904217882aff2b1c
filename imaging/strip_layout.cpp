#include "imaging/strip_layout.h"

namespace tessellon {

std::vector<StripRect> StripLayout(std::int32_t width, std::int32_t height, int count,
                                   int direction) {
  std::vector<StripRect> strips;
  if (width < 1 || height < 1 || count < 1) return strips;
  if (direction != kSliceRows && direction != kSliceColumns) return strips;
  const bool rows = direction == kSliceRows;
  const std::int32_t length = rows ? height : width;
  if (count > length) return strips;

  const std::int32_t step = length / count;
  strips.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const std::int32_t start = i * step;
    const std::int32_t size = i == count - 1 ? length - start : step;
    strips.push_back(rows ? StripRect{0, start, width, size} : StripRect{start, 0, size, height});
  }
  return strips;
}

bool StripsTilePicture(const std::vector<StripRect>& strips, std::int32_t width,
                       std::int32_t height, int direction) {
  if (width < 1 || height < 1 || strips.empty()) return false;
  if (direction != kSliceRows && direction != kSliceColumns) return false;
  const bool rows = direction == kSliceRows;
  // In 64 bits, so that no sum of hostile sizes wraps round.
  std::int64_t next = 0;
  for (const StripRect& s : strips) {
    const std::int64_t start = rows ? s.y : s.x;
    const std::int64_t length = rows ? s.height : s.width;
    const bool spans = rows ? s.x == 0 && s.width == width : s.y == 0 && s.height == height;
    if (!spans || start != next || length < 1) return false;
    next = start + length;
  }
  return next == (rows ? height : width);
}

}  // namespace tessellon
