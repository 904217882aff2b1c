#include "window/growing_layout.h"

#include <QWidget>
#include <algorithm>

namespace tessellon {

void GrowingLayout::Add(QWidget* widget, Vertical vertical, Horizontal horizontal) {
  entries_.push_back({widget, widget->geometry(), vertical, horizontal});
}

void GrowingLayout::Apply(QSize extra) const {
  const int wider = std::max(0, extra.width());
  const int taller = std::max(0, extra.height());
  const int upper = taller / 2;
  const int lower = taller - upper;
  for (const Entry& e : entries_) {
    QRect r = e.smallest;
    switch (e.vertical) {
      case Vertical::kTop:
        break;
      case Vertical::kUpperBox:
        r.setHeight(r.height() + upper);
        break;
      case Vertical::kBelowUpperBox:
        r.translate(0, upper);
        break;
      case Vertical::kLowerBox:
        r.translate(0, upper);
        r.setHeight(r.height() + lower);
        break;
      case Vertical::kBottom:
        r.translate(0, taller);
        break;
    }
    switch (e.horizontal) {
      case Horizontal::kLeft:
        break;
      case Horizontal::kWiden:
        r.setWidth(r.width() + wider);
        break;
      case Horizontal::kRight:
        r.translate(wider, 0);
        break;
      case Horizontal::kCentre:
        r.translate(wider / 2, 0);
        break;
    }
    e.widget->setGeometry(r);
  }
}

}  // namespace tessellon
