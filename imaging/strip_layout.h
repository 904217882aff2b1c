// Where the strips of a picture lie: the rectangles a cut into equal strips
// gives, in the order they are uploaded (top to bottom, or left to right).
//
// The layout is pure arithmetic on the picture's size; it decodes nothing, so
// the publish plan, the slicer and a preview of the cuts all agree on it. Cuts at
// other positions than equal steps are written as the same rectangles and checked
// with StripsTilePicture. Safe to call from any thread.

#ifndef TESSELLON_IMAGING_STRIP_LAYOUT_H_
#define TESSELLON_IMAGING_STRIP_LAYOUT_H_

#include <cstdint>
#include <vector>

namespace tessellon {

// Slicing directions.
inline constexpr int kSliceColumns = 1;  // strips side by side
inline constexpr int kSliceRows = 2;     // strips stacked from the top

// A rectangle of the picture, in pixels from its top-left corner.
struct StripRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const StripRect&) const = default;
};

// The `count` strips of a `width` x `height` picture cut along `direction`.
// Every strip but the last is height / count rows high (width / count columns
// wide), truncated; the last also takes the rows (columns) left over, so the
// strips together hold every pixel exactly once. A count of 1 gives the whole
// picture.
//
// Empty when a side is below 1, the count is below 1 or above the height
// (rows) or width (columns), or the direction is neither kSliceRows nor
// kSliceColumns.
std::vector<StripRect> StripLayout(std::int32_t width, std::int32_t height, int count,
                                   int direction);

// True when `strips` cut a `width` x `height` picture along `direction` without
// a gap or an overlap: there is at least one, each spans the whole width (rows)
// or height (columns), is at least one row (column) long, starts where the one
// before ended, the first at 0, and the last ends at the picture's edge. False
// for any other direction or a side below 1.
bool StripsTilePicture(const std::vector<StripRect>& strips, std::int32_t width,
                       std::int32_t height, int direction);

}  // namespace tessellon

#endif  // TESSELLON_IMAGING_STRIP_LAYOUT_H_
