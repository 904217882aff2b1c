// The scrollable view of the cuts: the working picture at its own width (scaled
// down only when its copy would pass kMaxViewBytes, which the title then says),
// with the plan's cut lines and, beside each strip, its number and key, so a
// long page can be checked strip by strip.
//
// It shows the plan it was given when opened; later typing in the window does
// not change it. The copy is decoded by a PreviewDecoder of its own. Esc closes
// it; it deletes itself when closed. GUI thread only.

#ifndef TESSELLON_WINDOW_CUT_PREVIEW_DIALOG_H_
#define TESSELLON_WINDOW_CUT_PREVIEW_DIALOG_H_

#include <QDialog>
#include <QImage>
#include <QSize>
#include <QWidget>
#include <memory>
#include <vector>

#include "app/publish/cut_preview_geometry.h"
#include "app/publish/publish_plan.h"
#include "codec/text.h"

class QScrollArea;

namespace tessellon {

class PreviewDecoder;

// The picture with its cuts at a fixed scale, as the dialog scrolls it: the
// strips' labels in a column on the left, the picture right of them.
class CutPreviewView : public QWidget {
  Q_OBJECT

 public:
  // The plan's picture drawn at `pictureSize` with a margin round it and the
  // labels' column to its left.
  CutPreviewView(PublishPlan plan, QSize pictureSize, QWidget* parent = nullptr);

  void SetImage(const QImage& image);
  const QImage& image() const { return image_; }
  PreviewRect PictureRect() const { return picture_; }
  const CutPreviewLayout& layout() const { return layout_; }
  QSize sizeHint() const override { return size(); }

  // The blank round the picture.
  static constexpr int kMargin = 12;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PublishPlan plan_;
  PreviewRect picture_;
  std::vector<QString> texts_;
  std::vector<LabelSize> sizes_;
  CutPreviewLayout layout_;
  QImage image_;
};

class CutPreviewDialog : public QDialog {
  Q_OBJECT

 public:
  // Views `picture` (the working picture's encoded bytes) cut by `plan`.
  CutPreviewDialog(std::shared_ptr<const Bytes> picture, PublishPlan plan,
                   QWidget* parent = nullptr);

  // The scale the picture is shown at: 1, or less for a picture whose copy
  // would pass kMaxViewBytes.
  static double ViewScale(std::int64_t width, std::int64_t height);
  static constexpr double kMaxViewBytes = 64.0 * 1024 * 1024;

  CutPreviewView* view() const { return view_; }
  PreviewDecoder* decoder() const { return decoder_; }

 private:
  CutPreviewView* view_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  PreviewDecoder* decoder_ = nullptr;
};

}  // namespace tessellon

#endif  // TESSELLON_WINDOW_CUT_PREVIEW_DIALOG_H_
