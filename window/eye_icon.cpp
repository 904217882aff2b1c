#include "window/eye_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tessellon {

QIcon EyeIcon(bool struck, const QColor& colour) {
  QIcon icon;
  // Drawn on a 16-unit grid and scaled, so every size has the same shape.
  for (const int side : {16, 20, 24, 32, 48}) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / 16.0, side / 16.0);
    painter.setPen(QPen(colour, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));

    QPainterPath lids;
    lids.moveTo(1.5, 8);
    lids.quadTo(8, 1.5, 14.5, 8);
    lids.quadTo(8, 14.5, 1.5, 8);
    painter.drawPath(lids);
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(8, 8), 2.2, 2.2);
    if (struck) {
      // A clear margin along the stroke keeps it readable across the eye.
      painter.setCompositionMode(QPainter::CompositionMode_Clear);
      painter.setPen(QPen(Qt::transparent, 3.2, Qt::SolidLine, Qt::RoundCap));
      painter.drawLine(QPointF(3, 13), QPointF(13, 3));
      painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
      painter.setPen(QPen(colour, 1.3, Qt::SolidLine, Qt::RoundCap));
      painter.drawLine(QPointF(2.5, 13.5), QPointF(13.5, 2.5));
    }
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace tessellon
