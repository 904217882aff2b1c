// The window's picture box: the working picture with the cut lines of the
// publish plan over it and the strip numbers beside it where they fit.
//
// A picture that fits well enough is scaled to fit (keeping its ratio,
// centred). A long page that would shrink to a sliver that way is shown at a
// readable width instead (the box's, less room for the numbers, never more
// than the picture's own or than its copy's byte bound keeps sharp) and the box
// scrolls down through it, by its scroll bar or the mouse wheel
// (PlacePictureForScrolling).
//
// The box draws a decoded copy it is given (PreviewDecoder's) in the place the
// working picture's own size gives, so its lines sit where the plan cuts,
// whatever the copy's resolution. It keeps no plan of its own making: the window
// hands it the plan an upload would carry out now. A click on a picture asks
// for the scrollable view. Without a picture it says how to bring one; while a
// file is dragged over the window its frame is highlighted. GUI thread only.

#ifndef TESSELLON_WINDOW_CUT_PREVIEW_BOX_H_
#define TESSELLON_WINDOW_CUT_PREVIEW_BOX_H_

#include <QFrame>
#include <QImage>
#include <QRect>
#include <QSize>

#include "app/publish/cut_preview_geometry.h"
#include "app/publish/publish_plan.h"

class QScrollBar;

namespace tessellon {

class CutPreviewBox : public QFrame {
  Q_OBJECT

 public:
  explicit CutPreviewBox(QWidget* parent = nullptr);

  // A new working picture of width x height (0 x 0: none): its copy is
  // dropped until SetImage gives the new one, and the plan with it. The box
  // scrolls back to the top.
  void SetPicture(int width, int height);
  // The decoded copy of the present picture (null: it could not be decoded).
  void SetImage(const QImage& image);
  // The plan whose cuts are drawn.
  void SetPlan(PublishPlan plan);

  bool HasPicture() const { return pictureWidth_ > 0 && pictureHeight_ > 0; }
  // Highlights the frame while a file is dragged over the window (or stops).
  void SetDragHighlight(bool on);
  bool dragHighlighted() const { return dragHighlighted_; }
  // What the empty box says.
  static constexpr char kInvitation[] = "把长图拖到这里\n或按 Ctrl+O 打开";
  const QImage& image() const { return image_; }

  // Where the picture goes as the box is now: whole, or at the readable width
  // in content that scrolls (the placement's pixels count from ViewRect()'s
  // top-left corner and the content's top).
  ScrolledPicture Placement() const;
  // True while the picture is taller than the box shows and the box scrolls.
  bool Scrolls() const { return Placement().scrolls; }
  // The part of the box the picture and its cuts are drawn in: inside the
  // frame, left of the scroll bar while it shows.
  QRect ViewRect() const;
  // The scroll bar: its value is the content row at the view's top.
  QScrollBar* scrollBar() const { return scrollBar_; }
  // Where the picture is drawn now, in the box's own pixels (scrolled: its top
  // may lie above the box).
  PreviewRect PictureRect() const;

  // The size of the copy worth decoding for this box, never larger than the
  // picture; empty without a picture. A picture shown whole: fitted into twice
  // the box's present size (in device pixels), so it stays sharp as the window
  // grows, and at most kMaxCopyBytes of pixels at 3 bytes each. A scrolled
  // one: the size it is shown at, in device pixels, at most
  // kMaxScrolledCopyBytes.
  QSize WantedImageSize() const;
  // True when the box now shows its picture larger than the copy it holds and
  // asking again would give a larger one.
  bool ImageTooSmall() const;

  static constexpr qint64 kMaxCopyBytes = 4 << 20;
  // A scrolled page's copy: 16 MiB keeps a 1500 x 60000 page sharp up to 373
  // device pixels wide. The smallest window shows it 204 wide, a copy of 5 MB
  // at 100 %; at 200 % it is shown 200 wide from a copy of 373 x 14920.
  static constexpr qint64 kMaxScrolledCopyBytes = 16 << 20;
  // A scrolled page is never shown narrower than this for its copy's bound:
  // a longer page gets a softer copy instead.
  static constexpr int kMinScrolledWidth = 200;

 signals:
  void Clicked();
  // The box has been resized; the copy may need decoding again.
  void Resized();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  // The room either side of a scrolled picture for the strip numbers.
  int LabelRoom() const;
  // Shows or hides the scroll bar and sets its range and place for the
  // placement as the box is now, keeping the part of the picture in view.
  void UpdateScrollBar();

  int pictureWidth_ = 0;
  int pictureHeight_ = 0;
  QImage image_;
  PublishPlan plan_;
  bool dragHighlighted_ = false;
  QScrollBar* scrollBar_ = nullptr;
};

}  // namespace tessellon

#endif  // TESSELLON_WINDOW_CUT_PREVIEW_BOX_H_
