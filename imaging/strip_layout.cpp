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

}  // namespace tessellon
