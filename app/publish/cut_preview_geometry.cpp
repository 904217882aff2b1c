#include "app/publish/cut_preview_geometry.h"

#include <algorithm>
#include <cstdint>

namespace tessellon {
namespace {

// `value` * `numerator` / `denominator`, rounded to the nearest.
int Scale(std::int64_t value, std::int64_t numerator, std::int64_t denominator) {
  return static_cast<int>((value * numerator * 2 + denominator) / (denominator * 2));
}

// The layout worked out along the cuts ("along": rows for stacked strips) and
// across them, then turned back into x and y by the caller.
struct Axis {
  int pictureStart;   // the picture's first pixel along the cuts
  int pictureLength;  // its length along them
  int pictureSpan;    // its first pixel across them
  int pictureBreadth;
  int boxLength;
  int boxBreadth;
  std::int32_t sourceLength;  // the plan's picture along the cuts
};

}  // namespace

PreviewRect FitPictureInBox(int pictureWidth, int pictureHeight, int boxWidth, int boxHeight) {
  if (pictureWidth < 1 || pictureHeight < 1 || boxWidth < 1 || boxHeight < 1) return {};
  int width = pictureWidth;
  int height = pictureHeight;
  if (width > boxWidth || height > boxHeight) {
    // The side that reaches its limit first sets the scale.
    if (static_cast<std::int64_t>(pictureWidth) * boxHeight <=
        static_cast<std::int64_t>(pictureHeight) * boxWidth) {
      height = boxHeight;
      width = std::max(1, Scale(pictureWidth, boxHeight, pictureHeight));
    } else {
      width = boxWidth;
      height = std::max(1, Scale(pictureHeight, boxWidth, pictureWidth));
    }
  }
  return {(boxWidth - width) / 2, (boxHeight - height) / 2, width, height};
}

ScrolledPicture PlacePictureForScrolling(int pictureWidth, int pictureHeight, int boxWidth,
                                         int boxHeight, int labelRoom, int scrollBarWidth,
                                         int widest) {
  ScrolledPicture placed;
  placed.picture = FitPictureInBox(pictureWidth, pictureHeight, boxWidth, boxHeight);
  if (placed.picture.width < 1) return {};
  placed.viewWidth = boxWidth;
  placed.contentHeight = boxHeight;
  const int viewWidth = std::max(1, boxWidth - std::max(0, scrollBarWidth));
  int readable = std::min(pictureWidth, viewWidth - 2 * std::max(0, labelRoom));
  if (widest > 0) readable = std::min(readable, widest);
  readable = std::max(1, readable);
  if (static_cast<std::int64_t>(placed.picture.width) * 2 >= readable) return placed;
  const int height = std::max(1, Scale(pictureHeight, readable, pictureWidth));
  placed.picture = {(viewWidth - readable) / 2, 0, readable, height};
  placed.viewWidth = viewWidth;
  placed.contentHeight = height;
  placed.scrolls = true;
  return placed;
}

CutPreviewLayout LayOutCuts(const PublishPlan& plan, const PreviewRect& picture, int boxWidth,
                            int boxHeight, const std::vector<LabelSize>& labels, LabelSide side,
                            LabelAnchor anchor) {
  CutPreviewLayout layout;
  if (!plan.refusal.ok() || plan.whole || plan.items.size() < 2 || picture.width < 1 ||
      picture.height < 1 || plan.width < 1 || plan.height < 1) {
    return layout;
  }
  const bool rows = plan.direction != kSliceColumns;
  const Axis axis = rows ? Axis{picture.y, picture.height, picture.x,  picture.width,
                                boxHeight, boxWidth,       plan.height}
                         : Axis{picture.x, picture.width, picture.y, picture.height,
                                boxWidth,  boxHeight,     plan.width};
  auto along = [&](std::int32_t sourcePosition) {
    const int offset = Scale(sourcePosition, axis.pictureLength, axis.sourceLength);
    return axis.pictureStart + std::clamp(offset, 0, axis.pictureLength - 1);
  };
  const int lineFrom = std::max(0, axis.pictureSpan - kCutOverhang);
  const int lineTo =
      std::min(axis.boxBreadth - 1, axis.pictureSpan + axis.pictureBreadth - 1 + kCutOverhang);
  // Cuts closer than the box can tell apart would hide the picture under a
  // solid block of lines: one row of picture is kept between any two.
  int lastDrawn = -2;
  for (std::size_t i = 1; i < plan.items.size(); ++i) {
    const StripRect& source = plan.items[i].source;
    const int position = along(rows ? source.y : source.x);
    if (position <= lastDrawn + 1) continue;
    lastDrawn = position;
    layout.cuts.push_back({position, lineFrom, lineTo});
  }

  // Labels go in one column in the margin on their side, or nowhere when the
  // widest does not fit there.
  int widest = 0;
  for (std::size_t i = 0; i < plan.items.size() && i < labels.size(); ++i) {
    widest = std::max(widest, rows ? labels[i].width : labels[i].height);
  }
  const int column = side == LabelSide::kAfter
                         ? axis.pictureSpan + axis.pictureBreadth + kCutOverhang + kLabelGap
                         : axis.pictureSpan - kCutOverhang - kLabelGap - widest;
  if (column < 0 || column + widest > axis.boxBreadth) return layout;
  int freeFrom = 0;  // the first pixel along the cuts after the last label placed
  for (std::size_t i = 0; i < plan.items.size() && i < labels.size(); ++i) {
    const StripRect& source = plan.items[i].source;
    const int length = rows ? labels[i].height : labels[i].width;
    if (length > axis.boxLength) continue;
    const int start = along(rows ? source.y : source.x);
    const int end = i + 1 < plan.items.size()
                        ? along(rows ? plan.items[i + 1].source.y : plan.items[i + 1].source.x)
                        : axis.pictureStart + axis.pictureLength;
    const int wanted =
        anchor == LabelAnchor::kStart ? start + kLabelGap : (start + end - length) / 2;
    const int position = std::clamp(wanted, 0, axis.boxLength - length);
    if (position < freeFrom) continue;
    freeFrom = position + length;
    if (rows) {
      layout.labels.push_back({plan.items[i].index, column, position});
    } else {
      layout.labels.push_back({plan.items[i].index, position, column});
    }
  }
  return layout;
}

}  // namespace tessellon
