// Where a preview of the cuts draws things: the picture fitted into a box, the
// line of each cut of a publish plan and the strip numbers beside the picture.
//
// Pure arithmetic on sizes, with no pixels and no Qt, so the picture box, the
// scrollable view and the tests agree on every position. The lines come from
// the plan's items, so whatever moves the cuts in the plan moves them here too.
// Safe to call from any thread.

#ifndef TESSELLON_APP_PUBLISH_CUT_PREVIEW_GEOMETRY_H_
#define TESSELLON_APP_PUBLISH_CUT_PREVIEW_GEOMETRY_H_

#include <vector>

#include "app/publish/publish_plan.h"

namespace tessellon {

// A rectangle in the preview's own pixels (a box's or a view's).
struct PreviewRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PreviewRect&) const = default;
};

// The place of a `pictureWidth` x `pictureHeight` picture shown whole in a
// `boxWidth` x `boxHeight` box: scaled down to fit when larger (keeping its
// ratio, neither side below one pixel), never enlarged, and centred. An empty
// rectangle when a side of either is below 1.
PreviewRect FitPictureInBox(int pictureWidth, int pictureHeight, int boxWidth, int boxHeight);

// A picture in a box that scrolls down, and the content it scrolls through.
struct ScrolledPicture {
  // Where the picture goes, in the content's pixels: x from the view's left
  // edge, y from the content's top.
  PreviewRect picture;
  int viewWidth = 0;      // the box's width less the scroll bar's, while it shows
  int contentHeight = 0;  // the box's height, or the picture's when it scrolls
  bool scrolls = false;
  bool operator==(const ScrolledPicture&) const = default;
};

// The place of a `pictureWidth` x `pictureHeight` picture in a `boxWidth` x
// `boxHeight` box that scrolls down when the picture would be too narrow whole.
// The readable width is the box's width less `scrollBarWidth` and `labelRoom`
// on either side (room for the strip numbers), never more than the picture's
// own width nor `widest` (when above 0), and at least 1. The picture is shown
// whole, as FitPictureInBox places it in the whole box, while that leaves it at
// least half the readable width: any picture short or wide enough. A longer
// one is shown at the readable width, centred across the view beside the
// scroll bar, from the content's top, as tall as that width makes it (rounded
// to the nearest, at least 1): at least twice the box's height. All
// empty for an empty picture or box.
ScrolledPicture PlacePictureForScrolling(int pictureWidth, int pictureHeight, int boxWidth,
                                         int boxHeight, int labelRoom, int scrollBarWidth,
                                         int widest = 0);

// One cut drawn as a line. Strips stacked from the top give a horizontal line
// on preview row `position` from x = `from` to x = `to` (both included); strips
// side by side a vertical line on column `position` from y = `from` to `to`.
struct CutLine {
  int position = 0;
  int from = 0;
  int to = 0;
  bool operator==(const CutLine&) const = default;
};

// Where the label of one strip goes: its top-left corner.
struct StripLabelPlace {
  int index = 0;  // the strip's number
  int x = 0;
  int y = 0;
  bool operator==(const StripLabelPlace&) const = default;
};

struct CutPreviewLayout {
  std::vector<CutLine> cuts;            // the cuts drawn, in the plan's order
  std::vector<StripLabelPlace> labels;  // the labels that fit, in the plan's order
};

// How far a cut line reaches past the picture on either side, and the gap
// between its end and a label.
inline constexpr int kCutOverhang = 6;
inline constexpr int kLabelGap = 3;

// Which side of the picture the labels go: after it (right of it, or under it
// for strips side by side) or before it (left of it, or over it).
enum class LabelSide { kAfter, kBefore };
// Where along its strip a label goes: centred on it, or just past the cut
// that starts it (a long strip's label then sits by its first line).
enum class LabelAnchor { kCentred, kStart };

// The label size of each strip, in the plan's item order.
struct LabelSize {
  int width = 0;
  int height = 0;
};

// The cuts of `plan` for its picture drawn at `picture` in a `boxWidth` x
// `boxHeight` preview. A cut at picture row (column) r is drawn on the preview
// row (column) picture.y + r * picture.height / plan.height, rounded to the
// nearest and kept inside the picture, across the picture and kCutOverhang
// pixels past it each side (kept inside the box); a cut that would fall on
// or next to the line drawn before it is left out, so the picture still shows
// between lines when there are more cuts than rows to draw them on. Each strip's label (of
// `labels[i]`'s size, for item i) is centred on its strip along the cuts (or
// starts kLabelGap past the strip's first row, for LabelAnchor::kStart) and
// placed in the free margin on `side` of the picture, its near edge (a
// column's edge, for the widest label) kCutOverhang + kLabelGap pixels from
// it. A label that
// would overlap the one before it is left out, and all are when the widest
// does not fit in the margin. No cuts and no labels for a plan with a notice, one that sends the
// whole picture, or an empty picture rectangle.
CutPreviewLayout LayOutCuts(const PublishPlan& plan, const PreviewRect& picture, int boxWidth,
                            int boxHeight, const std::vector<LabelSize>& labels,
                            LabelSide side = LabelSide::kAfter,
                            LabelAnchor anchor = LabelAnchor::kCentred);

}  // namespace tessellon

#endif  // TESSELLON_APP_PUBLISH_CUT_PREVIEW_GEOMETRY_H_
