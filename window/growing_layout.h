// The window's controls placed again as its client area grows past its smallest
// size.
//
// Each control is placed by hand for the smallest client area; the layout
// remembers that place and how the control follows growth: down the window it
// stays with the account rows, takes the upper box's share of the extra height
// (the picture box), moves down by that share (the controls between the two
// boxes), moves by it and takes the lower box's share (the output box), or moves
// down by all of it (the buttons under the output box); across, it stays at the
// left, widens, moves right, or stays centred in the extra width. So the
// smallest size shows every control exactly where it was placed. GUI thread
// only.

#ifndef TESSELLON_WINDOW_GROWING_LAYOUT_H_
#define TESSELLON_WINDOW_GROWING_LAYOUT_H_

#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace tessellon {

class GrowingLayout {
 public:
  enum class Vertical { kTop, kUpperBox, kBelowUpperBox, kLowerBox, kBottom };
  enum class Horizontal { kLeft, kWiden, kRight, kCentre };

  // Remembers `widget`'s present geometry as its place at the smallest size.
  void Add(QWidget* widget, Vertical vertical, Horizontal horizontal);

  // Places every control for a client area `extra` larger than the smallest
  // (negative parts count as none). The upper box takes half the extra height,
  // rounded down, the lower box the rest.
  void Apply(QSize extra) const;

 private:
  struct Entry {
    QWidget* widget;
    QRect smallest;
    Vertical vertical;
    Horizontal horizontal;
  };
  std::vector<Entry> entries_;
};

}  // namespace tessellon

#endif  // TESSELLON_WINDOW_GROWING_LAYOUT_H_
