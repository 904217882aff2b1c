#include "window/cut_preview_dialog.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "window/cut_preview_paint.h"
#include "window/preview_decoder.h"
#include "window/qt_text.h"

namespace tessellon {

CutPreviewView::CutPreviewView(PublishPlan plan, QSize pictureSize, QWidget* parent)
    : QWidget(parent), plan_(std::move(plan)) {
  setObjectName("cutPreviewView");
  setAutoFillBackground(true);
  // Each strip's number and its key, so a strip can be found again by the name
  // it is stored under.
  if (!plan_.whole && plan_.refusal.ok()) {
    for (const PublishItem& item : plan_.items) {
      texts_.push_back(QStringLiteral("%1  %2").arg(item.index).arg(TextToQString(item.key)));
    }
  }
  sizes_ = MeasureLabels(fontMetrics(), texts_);
  int widest = 0;
  for (const LabelSize& size : sizes_) widest = std::max(widest, size.width);
  // The labels go left of the picture, so they stay in sight when a wide
  // picture has to be scrolled across, each just under the cut that starts
  // its strip.
  const int labelColumn = widest > 0 ? widest + kLabelGap + kCutOverhang : 0;
  picture_ = {kMargin + labelColumn, kMargin, pictureSize.width(), pictureSize.height()};
  const int width = picture_.x + picture_.width + kMargin;
  const int height = kMargin + picture_.height + kMargin;
  setFixedSize(width, height);
  layout_ =
      LayOutCuts(plan_, picture_, width, height, sizes_, LabelSide::kBefore, LabelAnchor::kStart);
}

void CutPreviewView::SetImage(const QImage& image) {
  image_ = image;
  update();
}

void CutPreviewView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setClipRect(event->rect());
  PaintCutPreview(painter, image_, picture_, plan_.direction != kSliceColumns, layout_, texts_,
                  sizes_);
}

double CutPreviewDialog::ViewScale(std::int64_t width, std::int64_t height) {
  const double bytes = static_cast<double>(width) * static_cast<double>(height) * 3;
  return bytes > kMaxViewBytes ? std::sqrt(kMaxViewBytes / bytes) : 1.0;
}

CutPreviewDialog::CutPreviewDialog(std::shared_ptr<const Bytes> picture, PublishPlan plan,
                                   QWidget* parent)
    : QDialog(parent) {
  setObjectName("cutPreviewDialog");
  setAttribute(Qt::WA_DeleteOnClose);
  const double scale = ViewScale(plan.width, plan.height);
  const QSize size(std::max(1, static_cast<int>(std::floor(plan.width * scale))),
                   std::max(1, static_cast<int>(std::floor(plan.height * scale))));
  QString title = QString::fromUtf8("预览");
  if (scale < 1.0) {
    const int percent = std::max(1, static_cast<int>(std::floor(scale * 100)));
    title += QString::fromUtf8("（缩小到 %1%）").arg(percent);
  }
  setWindowTitle(title);

  view_ = new CutPreviewView(std::move(plan), size);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName("cutPreviewScroll");
  scroll_->setWidget(view_);
  scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll_);

  // As large as the view needs, within most of the screen.
  const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
  const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 800, 600);
  const int frame = 2 * scroll_->frameWidth();
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  resize(std::min(view_->width() + frame + bar, available.width() * 9 / 10),
         std::min(view_->height() + frame, available.height() * 85 / 100));

  decoder_ = new PreviewDecoder(this);
  connect(decoder_, &PreviewDecoder::Decoded, view_, &CutPreviewView::SetImage);
  decoder_->Decode(std::move(picture), size.width(), size.height());
}

}  // namespace tessellon
