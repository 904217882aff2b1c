#include "window/cut_preview_paint.h"

#include <QFontMetrics>
#include <QPainter>

namespace tessellon {

std::vector<LabelSize> MeasureLabels(const QFontMetrics& metrics,
                                     const std::vector<QString>& texts) {
  std::vector<LabelSize> sizes;
  sizes.reserve(texts.size());
  for (const QString& text : texts) {
    sizes.push_back({metrics.horizontalAdvance(text), metrics.height()});
  }
  return sizes;
}

void PaintCutPreview(QPainter& painter, const QImage& image, const PreviewRect& picture, bool rows,
                     const CutPreviewLayout& layout, const std::vector<QString>& texts,
                     const std::vector<LabelSize>& sizes) {
  const QRect target(picture.x, picture.y, picture.width, picture.height);
  if (image.isNull()) {
    painter.fillRect(target, QColor(0xE0, 0xE0, 0xE0));
  } else if (image.size() == target.size()) {
    painter.drawImage(target.topLeft(), image);
  } else {
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
  }
  painter.save();
  painter.setPen(QPen(kCutLineColour, 0));
  for (const CutLine& cut : layout.cuts) {
    if (rows) {
      painter.drawLine(cut.from, cut.position, cut.to, cut.position);
    } else {
      painter.drawLine(cut.position, cut.from, cut.position, cut.to);
    }
  }
  painter.restore();
  for (const StripLabelPlace& label : layout.labels) {
    const std::size_t i = static_cast<std::size_t>(label.index - 1);
    if (i >= texts.size() || i >= sizes.size()) continue;
    painter.drawText(QRect(label.x, label.y, sizes[i].width, sizes[i].height),
                     Qt::AlignLeft | Qt::AlignVCenter, texts[i]);
  }
}

}  // namespace tessellon
