#include "window/cut_preview_box.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "window/cut_preview_paint.h"

namespace tessellon {

CutPreviewBox::CutPreviewBox(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::StyledPanel);
}

void CutPreviewBox::SetPicture(int width, int height) {
  pictureWidth_ = std::max(0, width);
  pictureHeight_ = std::max(0, height);
  image_ = QImage();
  plan_ = PublishPlan();
  setCursor(HasPicture() ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

void CutPreviewBox::SetImage(const QImage& image) {
  image_ = image;
  update();
}

void CutPreviewBox::SetPlan(PublishPlan plan) {
  plan_ = std::move(plan);
  update();
}

PreviewRect CutPreviewBox::PictureRect() const {
  const QRect area = contentsRect();
  PreviewRect rect = FitPictureInBox(pictureWidth_, pictureHeight_, area.width(), area.height());
  rect.x += area.x();
  rect.y += area.y();
  return rect;
}

QSize CutPreviewBox::WantedImageSize() const {
  if (!HasPicture()) return {};
  const double ratio = devicePixelRatioF();
  const QRect area = contentsRect();
  const PreviewRect fit =
      FitPictureInBox(pictureWidth_, pictureHeight_, static_cast<int>(area.width() * 2 * ratio),
                      static_cast<int>(area.height() * 2 * ratio));
  double width = std::max(1, fit.width);
  double height = std::max(1, fit.height);
  const double bytes = width * height * 3;
  if (bytes > static_cast<double>(kMaxCopyBytes)) {
    const double shrink = std::sqrt(static_cast<double>(kMaxCopyBytes) / bytes);
    width = std::max(1.0, std::floor(width * shrink));
    height = std::max(1.0, std::floor(height * shrink));
  }
  return {static_cast<int>(width), static_cast<int>(height)};
}

bool CutPreviewBox::ImageTooSmall() const {
  if (!HasPicture() || image_.isNull()) return false;
  const PreviewRect shown = PictureRect();
  const double ratio = devicePixelRatioF();
  // A copy held back by the pixel bound cannot grow: asking again gives the same.
  if (static_cast<qint64>(image_.width()) * image_.height() * 3 * 2 > kMaxCopyBytes) return false;
  return shown.width * ratio > image_.width() + 1 || shown.height * ratio > image_.height() + 1;
}

void CutPreviewBox::SetDragHighlight(bool on) {
  if (on == dragHighlighted_) return;
  dragHighlighted_ = on;
  update();
}

void CutPreviewBox::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (dragHighlighted_) {
    QPainter frame(this);
    frame.setPen(QPen(palette().color(QPalette::Highlight), 3));
    frame.drawRect(rect().adjusted(1, 1, -2, -2));
  }
  if (!HasPicture()) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(contentsRect(), Qt::AlignCenter, QString::fromUtf8(kInvitation));
    return;
  }
  std::vector<QString> texts;
  texts.reserve(plan_.items.size());
  for (const PublishItem& item : plan_.items) texts.push_back(QString::number(item.index));
  const std::vector<LabelSize> sizes = MeasureLabels(fontMetrics(), texts);
  // Laid out inside the frame, so lines and numbers never cover it.
  const QRect area = contentsRect();
  const PreviewRect picture =
      FitPictureInBox(pictureWidth_, pictureHeight_, area.width(), area.height());
  const CutPreviewLayout layout = LayOutCuts(plan_, picture, area.width(), area.height(), sizes);
  QPainter painter(this);
  painter.translate(area.topLeft());
  PaintCutPreview(painter, image_, picture, plan_.direction != kSliceColumns, layout, texts, sizes);
}

void CutPreviewBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && HasPicture()) {
    emit Clicked();
    event->accept();
    return;
  }
  QFrame::mousePressEvent(event);
}

void CutPreviewBox::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  emit Resized();
}

}  // namespace tessellon
