// The window's client area: the account rows, the picture box, the size and
// slice-count controls, the output box and the buttons under it, made and laid
// out by Qt layouts. Each control carries the object name it has always had.
//
// At the area's smallest size (302 pixels wide, `smallestHeight` high) every
// control sits at the same pixel place as ever, but for the line of the
// options in force, which takes the top of the picture box's place (the box
// starts 6 pixels lower, at 134). A larger area gives its extra
// width to the account fields and the two boxes; the controls at the right
// (the upload button and the retry button beside it, the slice count and its
// caption, the clear button) keep to the right edge, the overwrite box stays centred between the
// buttons under the output box, and the rest keep to the left. The extra height goes to the picture
// box and the output box in equal shares (the output box takes an odd pixel); the controls between
// the boxes move down with the picture box, those under the output box keep to the bottom edge.
//
// GUI thread only. The area only makes and places its controls; the window
// connects them and fills them.

#ifndef TESSELLON_WINDOW_CLIENT_AREA_H_
#define TESSELLON_WINDOW_CLIENT_AREA_H_

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace tessellon {

class CutPreviewBox;
class OptionsLine;

class ClientArea : public QWidget {
  Q_OBJECT

 public:
  // The smallest width the controls need.
  static constexpr int kSmallestWidth = 302;

  // The controls the window works with (the captions are the area's own).
  struct Controls {
    QLineEdit* idField = nullptr;
    QLineEdit* secretField = nullptr;
    QLineEdit* bucketField = nullptr;
    QLineEdit* siteField = nullptr;
    OptionsLine* optionsLine = nullptr;  // above the picture box, widening with it
    CutPreviewBox* pictureBox = nullptr;
    QLineEdit* widthField = nullptr;
    QLineEdit* heightField = nullptr;
    QPushButton* resizeButton = nullptr;
    QPushButton* uploadButton = nullptr;
    QPushButton* retryButton = nullptr;         // sends again what the last upload did not store
    QRadioButton* proportionalRadio = nullptr;  // checked at first
    QRadioButton* freeRadio = nullptr;
    QLineEdit* sliceCountField = nullptr;
    QPlainTextEdit* outputBox = nullptr;
    QPushButton* copyButton = nullptr;
    QPushButton* clearButton = nullptr;
    QCheckBox* overwriteBox = nullptr;
  };

  // Makes every control, with `uploadCaption` on the upload button. At
  // `smallestHeight` (at least the controls' own 564 pixels) the room left
  // under the buttons stays empty; the owner keeps the area from getting
  // smaller than that.
  ClientArea(int smallestHeight, const QString& uploadCaption, QWidget* parent = nullptr);

  const Controls& controls() const { return controls_; }

 private:
  Controls controls_;
};

}  // namespace tessellon

#endif  // TESSELLON_WINDOW_CLIENT_AREA_H_
