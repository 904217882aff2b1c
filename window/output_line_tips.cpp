#include "window/output_line_tips.h"

#include <QHelpEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QToolTip>

#include "app/present/output_line_tip.h"
#include "window/publish_controller.h"

namespace tessellon {

OutputLineTips::OutputLineTips(QPlainTextEdit* box, const PublishController* jobs)
    : QObject(box), box_(box), jobs_(jobs) {
  box->viewport()->installEventFilter(this);
}

QString OutputLineTips::TipAt(const QPoint& at) const {
  const QTextCursor cursor = box_->cursorForPosition(at);
  // Below the last line the nearest place is on the last line: only a point
  // on the line's own height is on it.
  const QRect line = box_->cursorRect(cursor);
  if (at.y() < line.top() || at.y() > line.bottom()) return QString();
  const std::string text = cursor.block().text().toStdString();
  const PublishPlan* plan = jobs_ != nullptr ? &jobs_->plan() : nullptr;
  return QString::fromStdString(OutputLineTip(text, plan));
}

bool OutputLineTips::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QObject::eventFilter(watched, event);
  const auto* help = static_cast<QHelpEvent*>(event);
  const QString tip = TipAt(help->pos());
  if (tip.isEmpty()) {
    QToolTip::hideText();
  } else {
    QToolTip::showText(help->globalPos(), tip, box_->viewport());
  }
  return true;
}

}  // namespace tessellon
