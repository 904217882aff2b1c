/*
 * Shows a clickable label that keeps the whole summary in `summary_` and displays it cut to the
 * current width. The text is cut again on each new summary and on each resize.
 */
#include "window/options_line.h"

#include <QMouseEvent>

#include "app/present/options_summary.h"

namespace tessellon {

OptionsLine::OptionsLine(QWidget* parent) : QLabel(parent) {
  setCursor(Qt::PointingHandCursor);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setContentsMargins(2, 0, 2, 0);
}

void OptionsLine::SetSummary(const QString& summary) {
  summary_ = summary;
  // The tooltip is the uncut summary, followed by the hint on its own line.
  setToolTip(summary_ + QStringLiteral("\n") + QString::fromUtf8(kOptionsSummaryHint));
  ShowSummary();
}

void OptionsLine::ShowSummary() {
  // The width is that of the contents rect, so the 2-pixel side margins are left out.
  setText(fontMetrics().elidedText(summary_, Qt::ElideRight, contentsRect().width()));
}

void OptionsLine::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // Only a left press emits Clicked and is accepted; any other button goes to QLabel.
    emit Clicked();
    event->accept();
    return;
  }
  QLabel::mousePressEvent(event);
}

void OptionsLine::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  ShowSummary();
}

}  // namespace tessellon
