// Smart cuts in the picture box, on Qt's offscreen platform: the picture's
// CutProfile is computed by the window's worker, never on the GUI thread as a
// picture comes in; the box draws no cuts until it is there, then the smart
// plan's rows; a resize or a new picture drops the profile of the old data.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/publish/cut_preview_geometry.h"
#include "imaging/cut_profile.h"
#include "imaging/png_encoder.h"
#include "platform/temporary_folder.h"
#include "tests/app/picture_files.h"
#include "tests/support/drawn_pages.h"
#include "window/cut_preview_box.h"
#include "window/cut_preview_dialog.h"
#include "window/cut_preview_paint.h"
#include "window/main_window.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

bool IsLine(QRgb pixel) { return (pixel & 0xFFFFFF) == (kCutLineColour.rgb() & 0xFFFFFF); }

// The rows of `image` whose pixel in column x is the lines' red.
std::vector<int> LineRows(const QImage& image, int x) {
  std::vector<int> rows;
  for (int y = 0; y < image.height(); ++y) {
    if (IsLine(image.pixel(x, y))) rows.push_back(y);
  }
  return rows;
}

// A page of text lines whose two equal strips would cut through a line: smart
// cuts move the cut several box rows away.
constexpr int kWidth = 320;
constexpr int kHeight = 450;
constexpr char kCount[] = "2";

CutProfile ProfileOf(const Bytes& picture) {
  CutProfile profile;
  ComputeCutProfile(picture, profile);
  return profile;
}

TEST(CutProfilePendingTest, OnlySmartCutsOfAPictureWithoutItsProfileWait) {
  WorkingPicture picture;
  picture.data = EncodePng(testing::DrawTextPage(40, 300));
  picture.width = 40;
  picture.height = 300;
  const CutChoice smart{CutMode::kSmart, 0};
  const CutChoice smartByHeight{CutMode::kSmart, 120};
  EXPECT_TRUE(CutProfilePending(picture, smart));
  EXPECT_TRUE(CutProfilePending(picture, smartByHeight));
  EXPECT_FALSE(CutProfilePending(picture, {}));
  EXPECT_FALSE(CutProfilePending(picture, {CutMode::kEqual, 120}));
  WorkingPicture none;
  EXPECT_FALSE(CutProfilePending(none, smart));
  picture.cutProfile = std::make_shared<CutProfile>(ProfileOf(picture.data));
  EXPECT_FALSE(CutProfilePending(picture, smart));
}

class WindowSmartPreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WindowEnvironment env;
    env.paths = {dir_.path() / "qnconfig.ini", dir_.path() / "temp"};
    env.instanceLockFolder = dir_.path();
    window_ = std::make_unique<MainWindow>(client_, env);
    ASSERT_TRUE(window_->OnWindowCreated());
    Field("编辑框_site")->setText("http://cdn.example.com");
    box_ = window_->findChild<CutPreviewBox*>(U("图片框_原图"));
    ASSERT_NE(box_, nullptr);
    smart_ = window_->findChild<QAction*>("smartCutsAction");
    ASSERT_NE(smart_, nullptr);
    // The options file outlives each test; every test starts with equal cuts.
    SetSmart(false);
  }
  void TearDown() override {
    SetSmart(false);
    window_->close();
  }

  QLineEdit* Field(const char* name) { return window_->findChild<QLineEdit*>(U(name)); }
  // As the user chooses it from the menu.
  void SetSmart(bool on) {
    if (smart_->isChecked() != on) smart_->trigger();
    ASSERT_EQ(window_->cutChoice().mode == CutMode::kSmart, on);
  }
  void Drop(const char* name, const Bytes& png) {
    window_->OnFileDropped({testing::WritePicture(dir_.path() / name, png)});
    EXPECT_TRUE(window_->WaitForDrop());
    Field("编辑框_切图数量")->setText(kCount);
  }
  int Middle() const {
    const PreviewRect picture = box_->PictureRect();
    return picture.x + picture.width / 2;
  }
  // The box as it is drawn now, without letting any worker deliver.
  std::vector<int> LinesNow() { return LineRows(box_->grab().toImage(), Middle()); }
  // The box rows `plan`'s cuts map to.
  std::vector<int> BoxRows(const PublishPlan& plan) {
    const PreviewRect picture = box_->PictureRect();
    const QRect area = box_->contentsRect();
    std::vector<int> rows;
    for (const CutLine& cut :
         LayOutCuts(plan,
                    {picture.x - area.x(), picture.y - area.y(), picture.width, picture.height},
                    area.width(), area.height(), {})
             .cuts) {
      rows.push_back(cut.position + area.y());
    }
    return rows;
  }
  // Waits for the worker, then checks that the profile kept is the present
  // data's and that the box draws the smart plan's rows, not the equal ones.
  void ExpectSmartLines() {
    ASSERT_TRUE(window_->WaitForCutProfile());
    ASSERT_TRUE(window_->WaitForPreview());
    const WorkingPicture& picture = window_->workingPicture();
    ASSERT_TRUE(picture.cutProfile);
    EXPECT_EQ(*picture.cutProfile, ProfileOf(picture.data));
    // The profile is there, so this plan computes nothing.
    const PublishPlan plan = window_->CurrentPlan();
    ASSERT_EQ(plan.items.size(), 2u);
    const std::vector<int> smartRows = BoxRows(plan);
    const std::vector<int> equalRows =
        BoxRows(MakePublishPlan(picture, kCount, "http://cdn.example.com", LinkFormat::kHtml, {}));
    EXPECT_NE(smartRows, equalRows);
    EXPECT_EQ(LinesNow(), smartRows);
  }

  TemporaryFolder dir_;
  QiniuClient client_;
  std::unique_ptr<MainWindow> window_;
  CutPreviewBox* box_ = nullptr;
  QAction* smart_ = nullptr;
  const Bytes page_ = EncodePng(testing::DrawTextPage(kWidth, kHeight));
};

TEST_F(WindowSmartPreviewTest, TheProfileComesFromTheWorkerAndTheBoxWaitsForIt) {
  SetSmart(true);
  Drop("page.png", page_);
  // Nothing was computed on the GUI thread, and no lines that would jump.
  EXPECT_FALSE(window_->workingPicture().cutProfile);
  EXPECT_TRUE(LinesNow().empty());
  ExpectSmartLines();
  // Typed again, the same profile serves.
  const CutProfile* kept = window_->workingPicture().cutProfile.get();
  Field("编辑框_切图数量")->setText("3");
  EXPECT_EQ(LinesNow().size(), 2u);
  EXPECT_EQ(window_->workingPicture().cutProfile.get(), kept);
}

TEST_F(WindowSmartPreviewTest, EqualCutsComputeNoProfileUntilSmartCutsAreChosen) {
  Drop("page.png", page_);
  ASSERT_TRUE(window_->WaitForPreview());
  EXPECT_TRUE(window_->WaitForCutProfile(0));  // none asked for
  QTest::qWait(50);
  EXPECT_FALSE(window_->workingPicture().cutProfile);
  const std::vector<int> equalRows = LinesNow();
  EXPECT_EQ(equalRows.size(), 1u);

  SetSmart(true);
  EXPECT_FALSE(window_->workingPicture().cutProfile);
  EXPECT_TRUE(LinesNow().empty());
  ExpectSmartLines();

  // Back to equal cuts: their rows at once, the profile kept for later.
  SetSmart(false);
  EXPECT_EQ(LinesNow(), equalRows);
  EXPECT_TRUE(window_->workingPicture().cutProfile);
}

TEST_F(WindowSmartPreviewTest, AResizeDropsTheProfileAndTheNewDataIsProfiled) {
  SetSmart(true);
  Drop("page.png", page_);
  ASSERT_TRUE(window_->WaitForCutProfile());
  ASSERT_EQ(window_->workingPicture().cutProfile->height, kHeight);

  window_->findChild<QRadioButton*>(U("单选框2"))->setChecked(true);  // 自由
  Field("编辑框_宽度")->setText("160");
  Field("编辑框_高度")->setText("225");
  window_->findChild<QPushButton*>(U("按钮_改尺寸"))->click();
  ASSERT_EQ(window_->workingPicture().height, 225);
  EXPECT_FALSE(window_->workingPicture().cutProfile);
  Field("编辑框_切图数量")->setText(kCount);
  EXPECT_TRUE(LinesNow().empty());
  ASSERT_TRUE(window_->WaitForCutProfile());
  ASSERT_TRUE(window_->workingPicture().cutProfile);
  EXPECT_EQ(window_->workingPicture().cutProfile->height, 225);
  EXPECT_EQ(*window_->workingPicture().cutProfile, ProfileOf(window_->workingPicture().data));
}

TEST_F(WindowSmartPreviewTest, AReplacedPicturesProfileIsNeverKept) {
  SetSmart(true);
  // Of the same size, so only where the profile came from tells them apart.
  const Bytes photo = EncodePng(testing::DrawPhotoPage(kWidth, kHeight));
  ASSERT_NE(ProfileOf(photo), ProfileOf(page_));
  Drop("photo.png", photo);
  Drop("page.png", page_);
  ExpectSmartLines();
  // The first picture's worker has long finished by now; nothing it made came.
  QTest::qWait(300);
  EXPECT_EQ(*window_->workingPicture().cutProfile, ProfileOf(page_));
}

TEST_F(WindowSmartPreviewTest, TheViewAskedBeforeTheProfileCameShowsTheSmartRows) {
  SetSmart(true);
  Drop("page.png", page_);
  ASSERT_FALSE(window_->workingPicture().cutProfile);
  window_->OnPreviewTriggered();
  // The view cannot wait: its plan computed the profile, and the box uses it.
  ASSERT_TRUE(window_->workingPicture().cutProfile);
  CutPreviewDialog* dialog = window_->previewDialog();
  ASSERT_NE(dialog, nullptr);
  const PublishPlan plan = window_->CurrentPlan();
  ASSERT_EQ(plan.items.size(), 2u);
  ASSERT_EQ(dialog->view()->layout().cuts.size(), 1u);
  EXPECT_EQ(dialog->view()->layout().cuts[0].position,
            CutPreviewView::kMargin + plan.items[1].source.y);
  EXPECT_NE(plan.items[1].source.y, kHeight / 2);
  ExpectSmartLines();
  dialog->close();
}

}  // namespace
}  // namespace tessellon
