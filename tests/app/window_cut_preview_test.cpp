// The picture box and the scrollable view of the cuts, on Qt's offscreen
// platform: the box shows the picture as the program decodes it, however long
// (a long page at a readable width, scrolled), with red lines on the rows the
// publish plan cuts at, following the typed count; the view shows them at the
// picture's own width.

#include <gtest/gtest.h>
#include <png.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <cstdio>
#include <set>

#include "app/publish/cut_preview_geometry.h"
#include "tests/app/picture_files.h"
#include "tests/app/window_test_support.h"
#include "window/cut_preview_box.h"
#include "window/cut_preview_dialog.h"
#include "window/cut_preview_paint.h"
#include "window/main_window.h"
#include "window/preview_decoder.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;
using testing::U;

// The pages' one colour: far from the lines' red.
constexpr QRgb kPage = 0xFF2060A0;

// A PNG of width x height in kPage alone, written row by row with one bit a
// pixel, so even a page of 60000 rows is a small file made in moments.
fs::path WritePlainPng(const fs::path& path, int width, int height) {
  FILE* file = std::fopen(path.string().c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colour{static_cast<png_byte>(qRed(kPage)), static_cast<png_byte>(qGreen(kPage)),
                   static_cast<png_byte>(qBlue(kPage))};
  png_set_PLTE(png, info, &colour, 1);
  png_write_info(png, info);
  std::vector<png_byte> row((width + 7) / 8, 0);
  for (int y = 0; y < height; ++y) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
  return path;
}

bool IsLine(QRgb pixel) { return (pixel & 0xFFFFFF) == (kCutLineColour.rgb() & 0xFFFFFF); }
bool IsPage(QRgb pixel) {
  return qAbs(qRed(pixel) - qRed(kPage)) < 8 && qAbs(qGreen(pixel) - qGreen(kPage)) < 8 &&
         qAbs(qBlue(pixel) - qBlue(kPage)) < 8;
}

// The rows of `image` whose pixel in column x is the lines' red.
std::vector<int> LineRows(const QImage& image, int x) {
  std::vector<int> rows;
  for (int y = 0; y < image.height(); ++y) {
    if (IsLine(image.pixel(x, y))) rows.push_back(y);
  }
  return rows;
}

class WindowCutPreviewTest : public testing::WindowTest {
 protected:
  void SetUp() override {
    testing::WindowTest::SetUp();
    if (HasFatalFailure()) return;
    window_ = std::make_unique<MainWindow>(client_, BaseEnvironment());
    ASSERT_TRUE(window_->OnWindowCreated());
    Field("编辑框_site")->setText("http://cdn.example.com");
    box_ = window_->findChild<CutPreviewBox*>(U("图片框_原图"));
    ASSERT_NE(box_, nullptr);
  }
  void TearDown() override {
    if (window_) window_->close();
  }

  QLineEdit* Field(const char* name) { return window_->findChild<QLineEdit*>(U(name)); }
  void Drop(const char* name, int width, int height) {
    window_->OnFileDropped({WritePlainPng(dir_.path() / name, width, height)});
    EXPECT_TRUE(window_->WaitForDrop());
  }
  // The box as it is drawn once its copy has come.
  QImage Box() {
    EXPECT_TRUE(window_->WaitForPreview());
    return box_->grab().toImage();
  }
  // The box's content from top to bottom, in the placement's pixels, as the
  // box draws it scrolled to each part in turn (once, unscrolled, when the
  // picture shows whole). The box is left at the top.
  QImage Content() {
    EXPECT_TRUE(window_->WaitForPreview());
    const ScrolledPicture placed = box_->Placement();
    const QRect view = box_->ViewRect();
    QImage content(placed.viewWidth, placed.contentHeight, QImage::Format_RGB32);
    content.fill(Qt::black);
    QPainter painter(&content);
    QScrollBar* bar = box_->scrollBar();
    for (int top = 0; top < placed.contentHeight; top += view.height()) {
      bar->setValue(top);
      painter.drawImage(0, bar->value(), box_->grab(view).toImage());
    }
    bar->setValue(0);
    return content;
  }
  // The content rows the plan's cuts map to.
  std::vector<int> PlannedRows() {
    const ScrolledPicture placed = box_->Placement();
    std::vector<int> rows;
    for (const CutLine& cut : LayOutCuts(window_->CurrentPlan(), placed.picture, placed.viewWidth,
                                         placed.contentHeight, {})
                                  .cuts) {
      rows.push_back(cut.position);
    }
    return rows;
  }

  std::unique_ptr<MainWindow> window_;
  CutPreviewBox* box_ = nullptr;
};

TEST_F(WindowCutPreviewTest, LinesAreDrawnOnThePlansCutRowsAndFollowTheTypedCount) {
  // Whole in the box it would be a 15-pixel sliver: it is shown at its own
  // width instead, and scrolled.
  Drop("page.png", 100, 1000);
  ASSERT_TRUE(box_->Scrolls());
  const PreviewRect picture = box_->Placement().picture;
  EXPECT_EQ(picture.width, 100);
  EXPECT_EQ(picture.height, 1000);
  EXPECT_EQ(box_->Placement().contentHeight, 1000);
  const int middle = picture.x + picture.width / 2;
  const struct {
    const char* count;
    std::vector<int> cutRows;  // picture rows the plan cuts at
  } cases[] = {{"2", {500}}, {"3", {333, 666}}, {"7", {142, 284, 426, 568, 710, 852}}};
  for (const auto& c : cases) {
    // Typed key by key, as a user would.
    QLineEdit* count = Field("编辑框_切图数量");
    count->clear();
    QTest::keyClicks(count, QString::fromUtf8(c.count));
    std::vector<int> expected;
    for (const PublishItem& item : window_->CurrentPlan().items) {
      if (item.index > 1) expected.push_back(item.source.y);
    }
    ASSERT_EQ(expected, c.cutRows) << c.count;
    const QImage image = Content();
    const std::vector<int> rows = PlannedRows();
    ASSERT_EQ(rows.size(), c.cutRows.size()) << c.count;
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], picture.y + c.cutRows[i]);
    EXPECT_EQ(LineRows(image, middle), rows) << c.count;
    // The lines reach past the picture on both sides; between them is the page.
    EXPECT_EQ(LineRows(image, picture.x - kCutOverhang + 1), rows) << c.count;
    EXPECT_EQ(LineRows(image, picture.x + picture.width + kCutOverhang - 2), rows) << c.count;
    EXPECT_TRUE(IsPage(image.pixel(middle, rows[0] + 2)));
    EXPECT_TRUE(LineRows(image, picture.x - kCutOverhang - 3).empty());
  }
}

TEST_F(WindowCutPreviewTest, NoLinesWhenThePlanCutsNothing) {
  Drop("page.png", 100, 1000);
  const int middle = box_->Placement().picture.x + 8;
  // The whole picture; a count the plan refuses.
  for (const char* count : {"1", "0", "5000"}) {
    Field("编辑框_切图数量")->setText(count);
    const QImage image = Content();
    EXPECT_TRUE(LineRows(image, middle).empty()) << count;
    EXPECT_TRUE(IsPage(image.pixel(middle, image.height() / 2))) << count;
  }
  Field("编辑框_切图数量")->setText("4");
  EXPECT_EQ(LineRows(Content(), middle).size(), 3u);
}

TEST_F(WindowCutPreviewTest, CutsShowBeforeTheSiteIsTyped) {
  // A new user drops a page before filling in the site: the cuts do not depend
  // on it, so they show, while an upload still refuses the plan.
  Field("编辑框_site")->setText("");
  Drop("page.png", 100, 1000);
  Field("编辑框_切图数量")->setText("4");
  EXPECT_EQ(LineRows(Content(), box_->Placement().picture.x + 8).size(), 3u);
  EXPECT_TRUE(window_->CurrentPlan().items.empty());
  EXPECT_FALSE(window_->CurrentPlan().refusal.ok());
}

TEST_F(WindowCutPreviewTest, AVeryLongPageShowsWhereQtsReaderGivesUp) {
  const fs::path file = WritePlainPng(dir_.path() / "long.png", 1500, 60000);
  EXPECT_LT(fs::file_size(file), 1u << 20);
  EXPECT_TRUE(QImageReader(QString::fromStdString(file.string())).read().isNull());
  window_->OnFileDropped({file});
  EXPECT_TRUE(window_->WaitForDrop());
  // Not a 4-pixel sliver: as wide as the box leaves beside the scroll bar and
  // the numbers, 40 times as high, in a copy one pixel a pixel.
  ASSERT_TRUE(box_->Scrolls());
  const PreviewRect picture = box_->Placement().picture;
  EXPECT_GE(picture.width, CutPreviewBox::kMinScrolledWidth);
  EXPECT_GT(picture.width, box_->ViewRect().width() * 2 / 3);
  EXPECT_EQ(picture.height, picture.width * 40);
  const QImage image = Content();
  EXPECT_EQ(box_->image().size(), QSize(picture.width, picture.height));
  EXPECT_LE(static_cast<qint64>(box_->image().width()) * box_->image().height() * 3,
            CutPreviewBox::kMaxScrolledCopyBytes);
  // Its 121 strips' cuts, each a line with the page between, from top to bottom.
  const int middle = picture.x + picture.width / 2;
  ASSERT_EQ(window_->CurrentPlan().items.size(), 121u);
  const std::vector<int> rows = LineRows(image, middle);
  EXPECT_EQ(rows, PlannedRows());
  EXPECT_EQ(rows.size(), 120u);
  int pageRows = 0;
  for (int y = picture.y; y < picture.y + picture.height; ++y) {
    if (IsPage(image.pixel(middle, y))) ++pageRows;
  }
  EXPECT_EQ(pageRows, picture.height - 120);
  // Scrolled to the end, the view's last row is the page's.
  QScrollBar* bar = box_->scrollBar();
  bar->setValue(bar->maximum());
  const QRect view = box_->ViewRect();
  EXPECT_EQ(box_->PictureRect().y + picture.height, view.bottom() + 1);
  EXPECT_TRUE(IsPage(box_->grab().toImage().pixel(box_->PictureRect().x + 5, view.bottom())));
}

// A picture that fits well enough shows whole, as it always has; a long one
// scrolls by the wheel too, and a new picture starts at the top.
TEST_F(WindowCutPreviewTest, AShortPictureShowsWholeAndALongOneScrolls) {
  for (const QSize size : {QSize(750, 1000), QSize(1000, 100), QSize(50, 40)}) {
    Drop("short.png", size.width(), size.height());
    EXPECT_FALSE(box_->Scrolls()) << size.width() << "x" << size.height();
    EXPECT_TRUE(box_->scrollBar()->isHidden());
    const QRect area = box_->contentsRect();
    PreviewRect expected =
        FitPictureInBox(size.width(), size.height(), area.width(), area.height());
    expected.x += area.x();
    expected.y += area.y();
    EXPECT_EQ(box_->PictureRect(), expected);
    EXPECT_EQ(box_->ViewRect(), area);
  }

  Drop("page.png", 100, 1000);
  ASSERT_TRUE(box_->Scrolls());
  QScrollBar* bar = box_->scrollBar();
  EXPECT_FALSE(bar->isHidden());
  EXPECT_LT(box_->ViewRect().right(), bar->geometry().left());
  EXPECT_EQ(bar->maximum(), 1000 - box_->ViewRect().height());
  const int top = box_->PictureRect().y;
  QWheelEvent down(QPointF(20, 20), box_->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(box_, &down);
  EXPECT_GT(bar->value(), 0);
  EXPECT_EQ(box_->PictureRect().y, top - bar->value());

  Drop("other.png", 100, 2000);
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(bar->maximum(), 2000 - box_->ViewRect().height());
}

// In a box as large as a big window's, a long page is shown no wider than its
// copy's byte bound keeps sharp, rather than a blurred copy at the box's width.
TEST_F(WindowCutPreviewTest, ALongPagesCopyStaysBoundedInALargeBox) {
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  window_->resize(1400, 900);
  QCoreApplication::processEvents();
  ASSERT_GT(box_->ViewRect().width(), 1000);
  window_->OnFileDropped({WritePlainPng(dir_.path() / "long.png", 1500, 60000)});
  EXPECT_TRUE(window_->WaitForDrop());
  ASSERT_TRUE(window_->WaitForPreview());
  const PreviewRect picture = box_->Placement().picture;
  const double ratio = box_->devicePixelRatioF();
  // 373 pixels (at 100 %): 373 x 14920 x 3 bytes is just within 16 MiB.
  EXPECT_EQ(picture.width,
            static_cast<int>(std::sqrt(CutPreviewBox::kMaxScrolledCopyBytes / 3.0 / 40) / ratio));
  const QImage& copy = box_->image();
  EXPECT_EQ(copy.size(), QSize(picture.width, picture.height) * ratio);
  EXPECT_LE(static_cast<qint64>(copy.width()) * copy.height() * 3,
            CutPreviewBox::kMaxScrolledCopyBytes);
  EXPECT_FALSE(box_->ImageTooSmall());
}

TEST_F(WindowCutPreviewTest, OnlyTheLatestPicturesCopyIsShown) {
  Drop("first.png", 100, 1000);
  Drop("second.png", 1000, 100);
  Box();
  const QSize wanted = box_->WantedImageSize();
  EXPECT_EQ(box_->image().size(), wanted);
  EXPECT_GT(wanted.width(), wanted.height());
}

TEST_F(WindowCutPreviewTest, TheScrollableViewShowsThePictureAtItsWidthWithItsCuts) {
  Drop("page.png", 100, 1000);
  Field("编辑框_切图数量")->setText("3");
  auto* action = window_->findChild<QAction*>("previewAction");
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->text(), U("预览"));
  EXPECT_TRUE(action->shortcuts().contains(QKeySequence(U("Ctrl+P"))));
  EXPECT_TRUE(action->shortcuts().contains(QKeySequence(Qt::Key_F5)));
  action->trigger();
  CutPreviewDialog* dialog = window_->previewDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), U("预览"));
  ASSERT_TRUE(dialog->decoder()->WaitUntilDone());
  CutPreviewView* view = dialog->view();
  EXPECT_EQ(view->image().size(), QSize(100, 1000));
  const int margin = CutPreviewView::kMargin;
  // Room for "1  page-1.png" and the others left of the picture.
  const PreviewRect picture = view->PictureRect();
  EXPECT_GT(picture.x, margin + view->fontMetrics().horizontalAdvance(U("page-1")));
  EXPECT_EQ(picture, (PreviewRect{picture.x, margin, 100, 1000}));
  EXPECT_EQ(view->size(), QSize(picture.x + 100 + margin, 1000 + 2 * margin));
  for (const StripLabelPlace& label : view->layout().labels) EXPECT_EQ(label.x, margin);
  EXPECT_EQ(dialog->findChild<QScrollArea*>("cutPreviewScroll")->widget(), view);

  // Typing on changes the box, not the view opened before.
  Field("编辑框_切图数量")->setText("7");
  const QImage image = view->grab().toImage();
  EXPECT_EQ(LineRows(image, picture.x + 50), (std::vector<int>{margin + 333, margin + 666}));
  EXPECT_EQ(view->layout().labels.size(), 3u);
  EXPECT_TRUE(IsPage(image.pixel(picture.x + 50, margin + 100)));

  QTest::keyClick(dialog, Qt::Key_Escape);
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(WindowCutPreviewTest, AClickOnTheBoxOpensTheViewScaledDownForAHugePicture) {
  QTest::mouseClick(box_, Qt::LeftButton);
  EXPECT_EQ(window_->previewDialog(), nullptr);  // no picture yet
  window_->OnFileDropped({WritePlainPng(dir_.path() / "long.png", 1500, 60000)});
  EXPECT_TRUE(window_->WaitForDrop());
  QTest::mouseClick(box_, Qt::LeftButton);
  CutPreviewDialog* dialog = window_->previewDialog();
  ASSERT_NE(dialog, nullptr);
  const double scale = CutPreviewDialog::ViewScale(1500, 60000);
  EXPECT_NEAR(scale, 0.4985, 0.001);
  EXPECT_EQ(dialog->windowTitle(), U("预览（缩小到 49%）"));
  EXPECT_EQ(dialog->view()->PictureRect().width, 747);
  EXPECT_EQ(dialog->view()->PictureRect().height, 29912);
  ASSERT_TRUE(dialog->decoder()->WaitUntilDone());
  EXPECT_EQ(dialog->view()->image().size(), QSize(747, 29912));
  EXPECT_EQ(dialog->view()->layout().cuts.size(), 120u);
  dialog->close();
}

}  // namespace
}  // namespace tessellon
