// Painting a preview of the cuts: the picture's decoded copy in its place, then
// the plan's cut lines and the strip labels as LayOutCuts placed them. Shared
// by the picture box and the scrollable view so both draw alike. GUI thread.

#ifndef TESSELLON_WINDOW_CUT_PREVIEW_PAINT_H_
#define TESSELLON_WINDOW_CUT_PREVIEW_PAINT_H_

#include <QColor>
#include <QImage>
#include <QString>
#include <vector>

#include "app/publish/cut_preview_geometry.h"

class QFontMetrics;
class QPainter;

namespace tessellon {

// The colour of the cut lines: a red that stands out on most pages.
inline const QColor kCutLineColour(0xE5, 0x39, 0x35);

// The size each label takes in `metrics`' font.
std::vector<LabelSize> MeasureLabels(const QFontMetrics& metrics,
                                     const std::vector<QString>& texts);

// Paints `image` scaled into `picture` (a light placeholder while it is null),
// each cut of `layout` as a one-pixel line across it (horizontal when `rows`,
// vertical otherwise), and each placed label's text (texts[index - 1]) in the
// painter's pen colour.
void PaintCutPreview(QPainter& painter, const QImage& image, const PreviewRect& picture, bool rows,
                     const CutPreviewLayout& layout, const std::vector<QString>& texts,
                     const std::vector<LabelSize>& sizes);

}  // namespace tessellon

#endif  // TESSELLON_WINDOW_CUT_PREVIEW_PAINT_H_
