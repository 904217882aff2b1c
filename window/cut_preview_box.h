// The window's picture box: the working picture scaled to fit (keeping its
// ratio, centred) with the cut lines of the publish plan over it and the strip
// numbers beside it where they fit.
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
#include <QSize>

#include "app/publish/cut_preview_geometry.h"
#include "app/publish/publish_plan.h"

namespace tessellon {

class CutPreviewBox : public QFrame {
  Q_OBJECT

 public:
  explicit CutPreviewBox(QWidget* parent = nullptr);

  // A new working picture of width x height (0 x 0: none): its copy is
  // dropped until SetImage gives the new one, and the plan with it.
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
  // Where the picture is drawn, in the box's own pixels.
  PreviewRect PictureRect() const;
  // The size of the copy worth decoding for this box: the picture fitted into
  // twice the box's present size (in device pixels), so it stays sharp as the
  // window grows, and at most kMaxCopyBytes of pixels at 3 bytes each; never
  // larger than the picture. Empty without a picture.
  QSize WantedImageSize() const;
  // True when the box now shows its picture larger than the copy it holds.
  bool ImageTooSmall() const;

  static constexpr qint64 kMaxCopyBytes = 4 << 20;

 signals:
  void Clicked();
  // The box has been resized; the copy may need decoding again.
  void Resized();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int pictureWidth_ = 0;
  int pictureHeight_ = 0;
  QImage image_;
  PublishPlan plan_;
  bool dragHighlighted_ = false;
};

}  // namespace tessellon

#endif  // TESSELLON_WINDOW_CUT_PREVIEW_BOX_H_
