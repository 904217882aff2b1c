#include "window/cut_preview_box.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "window/cut_preview_paint.h"

namespace tessellon {
namespace {

// How far the scroll bar keeps from the frame, so the drag highlight drawn
// along the frame stays whole beside it.
constexpr int kBarInset = 3;

// `size` scaled down evenly, if need be, to at most `maxBytes` of pixels at 3
// bytes each; neither side below 1.
QSize WithinBytes(double width, double height, qint64 maxBytes) {
  width = std::max(1.0, width);
  height = std::max(1.0, height);
  const double bytes = width * height * 3;
  if (bytes > static_cast<double>(maxBytes)) {
    const double shrink = std::sqrt(static_cast<double>(maxBytes) / bytes);
    width = std::max(1.0, std::floor(width * shrink));
    height = std::max(1.0, std::floor(height * shrink));
  }
  return {static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace

CutPreviewBox::CutPreviewBox(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::StyledPanel);
  scrollBar_ = new QScrollBar(Qt::Vertical, this);
  scrollBar_->setObjectName("pictureScrollBar");
  scrollBar_->setSingleStep(20);
  scrollBar_->hide();
  connect(scrollBar_, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
}

void CutPreviewBox::SetPicture(int width, int height) {
  pictureWidth_ = std::max(0, width);
  pictureHeight_ = std::max(0, height);
  image_ = QImage();
  plan_ = PublishPlan();
  setCursor(HasPicture() ? Qt::PointingHandCursor : Qt::ArrowCursor);
  scrollBar_->setValue(0);
  UpdateScrollBar();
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

int CutPreviewBox::LabelRoom() const {
  // Three digits' numbers: a page of a thousand strips is not read here.
  return kCutOverhang + kLabelGap + fontMetrics().horizontalAdvance(QStringLiteral("000")) + 2;
}

ScrolledPicture CutPreviewBox::Placement() const {
  if (!HasPicture()) return {};
  const QRect area = contentsRect();
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scrollBar_) + kBarInset;
  // The widest a scrolled page can be shown with a sharp copy (one device
  // pixel a pixel) within its byte bound, but not narrower than readable.
  const double sharp =
      std::sqrt(static_cast<double>(kMaxScrolledCopyBytes) / 3.0 * pictureWidth_ / pictureHeight_) /
      devicePixelRatioF();
  const int widest = std::max(kMinScrolledWidth, static_cast<int>(std::floor(sharp)));
  return PlacePictureForScrolling(pictureWidth_, pictureHeight_, area.width(), area.height(),
                                  LabelRoom(), bar, widest);
}

QRect CutPreviewBox::ViewRect() const {
  const QRect area = contentsRect();
  const ScrolledPicture placed = Placement();
  return placed.scrolls ? QRect(area.topLeft(), QSize(placed.viewWidth, area.height())) : area;
}

PreviewRect CutPreviewBox::PictureRect() const {
  const ScrolledPicture placed = Placement();
  const QRect view = ViewRect();
  PreviewRect rect = placed.picture;
  rect.x += view.x();
  rect.y += view.y() - (placed.scrolls ? scrollBar_->value() : 0);
  return rect;
}

QSize CutPreviewBox::WantedImageSize() const {
  if (!HasPicture()) return {};
  const double ratio = devicePixelRatioF();
  const ScrolledPicture placed = Placement();
  QSize wanted;
  if (placed.scrolls) {
    wanted = WithinBytes(std::round(placed.picture.width * ratio),
                         std::round(placed.picture.height * ratio), kMaxScrolledCopyBytes);
  } else {
    const QRect area = contentsRect();
    const PreviewRect fit =
        FitPictureInBox(pictureWidth_, pictureHeight_, static_cast<int>(area.width() * 2 * ratio),
                        static_cast<int>(area.height() * 2 * ratio));
    wanted = WithinBytes(fit.width, fit.height, kMaxCopyBytes);
  }
  return wanted.boundedTo(QSize(pictureWidth_, pictureHeight_));
}

bool CutPreviewBox::ImageTooSmall() const {
  if (!HasPicture() || image_.isNull()) return false;
  const PreviewRect shown = PictureRect();
  const double ratio = devicePixelRatioF();
  const bool blurred =
      shown.width * ratio > image_.width() + 1 || shown.height * ratio > image_.height() + 1;
  // A copy held back by its byte bound cannot grow: asking again gives the same.
  const QSize wanted = WantedImageSize();
  return blurred && (wanted.width() > image_.width() || wanted.height() > image_.height());
}

void CutPreviewBox::SetDragHighlight(bool on) {
  if (on == dragHighlighted_) return;
  dragHighlighted_ = on;
  update();
}

void CutPreviewBox::UpdateScrollBar() {
  const ScrolledPicture placed = Placement();
  if (!placed.scrolls) {
    scrollBar_->hide();
    scrollBar_->setRange(0, 0);
    return;
  }
  const QRect area = contentsRect();
  const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scrollBar_);
  scrollBar_->setGeometry(area.right() + 1 - kBarInset - extent, area.top() + kBarInset, extent,
                          std::max(0, area.height() - 2 * kBarInset));
  // The same part of the page stays in view as the box changes size.
  const int oldRange = scrollBar_->maximum() + scrollBar_->pageStep();
  const double above = oldRange > 0 ? static_cast<double>(scrollBar_->value()) / oldRange : 0.0;
  scrollBar_->setPageStep(std::max(1, area.height()));
  scrollBar_->setRange(0, std::max(0, placed.contentHeight - area.height()));
  scrollBar_->setValue(static_cast<int>(std::lround(above * placed.contentHeight)));
  scrollBar_->show();
}

void CutPreviewBox::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (!HasPicture()) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(contentsRect(), Qt::AlignCenter, QString::fromUtf8(kInvitation));
  } else {
    std::vector<QString> texts;
    texts.reserve(plan_.items.size());
    for (const PublishItem& item : plan_.items) texts.push_back(QString::number(item.index));
    const std::vector<LabelSize> sizes = MeasureLabels(fontMetrics(), texts);
    // Laid out in the content, inside the frame, so lines and numbers never
    // cover it; a scrolled page is drawn from the row at the view's top, each
    // number just under the cut that starts its strip, so that a line in view
    // has its number beside it.
    const ScrolledPicture placed = Placement();
    const QRect view = ViewRect();
    const CutPreviewLayout layout =
        LayOutCuts(plan_, placed.picture, placed.viewWidth, placed.contentHeight, sizes,
                   LabelSide::kAfter, placed.scrolls ? LabelAnchor::kStart : LabelAnchor::kCentred);
    QPainter painter(this);
    painter.setClipRect(view);
    painter.translate(view.left(), view.top() - (placed.scrolls ? scrollBar_->value() : 0));
    PaintCutPreview(painter, image_, placed.picture, plan_.direction != kSliceColumns, layout,
                    texts, sizes);
  }
  if (dragHighlighted_) {
    QPainter frame(this);
    frame.setPen(QPen(palette().color(QPalette::Highlight), 3));
    frame.drawRect(rect().adjusted(1, 1, -2, -2));
  }
}

void CutPreviewBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && HasPicture()) {
    emit Clicked();
    event->accept();
    return;
  }
  QFrame::mousePressEvent(event);
}

void CutPreviewBox::wheelEvent(QWheelEvent* event) {
  if (!scrollBar_->isHidden()) {
    QCoreApplication::sendEvent(scrollBar_, event);
    return;
  }
  QFrame::wheelEvent(event);
}

void CutPreviewBox::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  UpdateScrollBar();
  emit Resized();
}

}  // namespace tessellon
