// The window's commands end to end on Qt's offscreen platform, with the window's
// client pointed at the storage emulator by the test.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolTip>
#include <algorithm>
#include <fstream>
#include <functional>

#include "tests/app/picture_files.h"
#include "tests/app/window_test_support.h"
#include "tests/support/emulator_fixture.h"
#include "window/cut_preview_box.h"
#include "window/main_window.h"
#include "window/output_line_tips.h"
#include "window/publish_controller.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;
using testing::MakePng;
using testing::U;
using testing::WritePicture;

// Every test starts with the window options' defaults, in a file of its own.
class WindowCommandsTest : public testing::WindowTestOn<testing::EmulatorTest> {
 protected:
  void SetUp() override {
    WindowTestOn::SetUp();
    if (HasFatalFailure()) return;
    site_ = Site();
    ASSERT_TRUE(WriteSettingsFile(dir_.path() / "qnconfig.ini", site_));
    WindowEnvironment env = BaseEnvironment();
    env.service.fusionHost = emulator_->serviceHost();
    env.publishJobs = publishJobs_;
    env.notify = [this](const QString& caption, const QString& text) {
      notices_.push_back(caption + "|" + text);
    };
    env.announceJob = [this](QWidget* window, const FinishedJob& job) {
      EXPECT_EQ(window, window_.get());
      announced_.push_back(job);
    };
    window_ = std::make_unique<MainWindow>(client_, env);
    ASSERT_TRUE(window_->OnWindowCreated());
    PointAtEmulator(client_);
    QGuiApplication::clipboard()->setText("before");
  }

  void TearDown() override {
    if (window_) window_->close();
    window_.reset();
  }

  template <typename T>
  T* Find(const char* name) {
    return window_->findChild<T*>(QString::fromUtf8(name));
  }
  QString Output() { return testing::OutputOf(*window_); }
  QString Status() { return testing::StatusOf(*window_); }
  // The status once everything was stored, with the job's time.
  static bool IsDone(const QString& status) {
    return QRegularExpression(U("^完成，用时 \\d+\\.\\d 秒$")).match(status).hasMatch();
  }
  QLineEdit* Field(const char* name) { return Find<QLineEdit>(name); }

  void DropPicture(const std::string& name, int width, int height) {
    fs::path file = WritePicture(dir_.path() / name, MakePng(width, height));
    window_->OnFileDropped({file});
    EXPECT_TRUE(window_->WaitForDrop());
  }
  void Upload() {
    window_->OnUploadClicked();
    window_->WaitForUpload();
  }
  QString Line(const std::string& key, const std::string& attributes) {
    return U("<img src=\"" + site_ + "/" + key + "\" " + attributes +
             " border=\"0\" vspace=\"0\" hspace=\"0\" "
             "style=\"display:block;max-width:100%;height:auto\"/>\n");
  }

  int publishJobs_ = kDefaultPublishJobs;  // set before SetUp
  std::string site_;
  std::unique_ptr<MainWindow> window_;
  std::vector<QString> notices_;
  std::vector<FinishedJob> announced_;  // the jobs announced on the desktop
};

TEST_F(WindowCommandsTest, DroppedPictureIsSlicedUploadedAndCopied) {
  DropPicture("banner.png", 640, 1600);
  EXPECT_EQ(Output(), U("\n========= 图片信息 ===========\n图片宽度:640\n图片高度：1600"));
  EXPECT_EQ(Field("编辑框_切图数量")->text(), "4");
  ASSERT_TRUE(window_->WaitForPreview());
  EXPECT_FALSE(Find<CutPreviewBox>("图片框_原图")->image().isNull());

  Field("编辑框_切图数量")->setText("3");
  window_->OnUploadClicked();
  EXPECT_TRUE(window_->IsUploading());
  EXPECT_EQ(Find<QPushButton>("按钮_上传")->text(), U("取消"));  // it stops the upload
  EXPECT_FALSE(Find<QPushButton>("按钮_改尺寸")->isEnabled());
  window_->WaitForUpload();

  EXPECT_EQ(Output(), Line("banner_1.png", "width=\"700\"") +
                          Line("banner_2.png", "width=\"700\"") +
                          Line("banner_3.png", "width=\"700\""));
  EXPECT_TRUE(IsDone(Status())) << Status().toStdString();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), Output());
  EXPECT_TRUE(Find<QPushButton>("按钮_上传")->isEnabled());
  EXPECT_TRUE(fs::exists(dir_.path() / "temp" / "banner" / "banner_3.png"));
}

// Which controls can be used follows the window's state: the preview needs a
// picture, and while an upload runs nothing that would change it or bring
// another picture can be used, while the upload button (which stops it), the
// account fields, the output's buttons and the preview stay live.
TEST_F(WindowCommandsTest, WhatCanBeUsedFollowsThePictureAndTheUpload) {
  QAction* options = nullptr;
  for (QAction* menu : window_->menuBar()->actions()) {
    if (menu->text() == U("选项")) options = menu;
  }
  ASSERT_NE(options, nullptr);
  struct Control {
    const char* name;
    bool duringUpload;
  } controls[] = {
      {"按钮_上传", true},     {"编辑框_id", true},        {"按钮_清空", true},
      {"previewAction", true}, {"按钮_改尺寸", false},     {"编辑框_宽度", false},
      {"编辑框_高度", false},  {"编辑框_切图数量", false}, {"单选框1", false},
      {"单选框2", false},      {"选择框_覆盖同名", false}, {"openAction", false},
      {"pasteAction", false},
  };
  auto enabled = [&](const char* name) {
    if (QWidget* widget = Find<QWidget>(name)) return widget->isEnabled();
    QAction* action = Find<QAction>(name);
    EXPECT_NE(action, nullptr) << name;
    return action != nullptr && action->isEnabled();
  };
  auto expectAll = [&](const char* when, auto expected) {
    for (const Control& c : controls) {
      EXPECT_EQ(enabled(c.name), expected(c)) << when << ": " << c.name;
    }
  };

  EXPECT_FALSE(enabled("previewAction"));
  DropPicture("banner.png", 640, 1600);
  expectAll("with a picture", [](const Control&) { return true; });
  EXPECT_TRUE(options->isEnabled());

  window_->OnUploadClicked();
  ASSERT_TRUE(window_->IsUploading());
  expectAll("during the upload", [](const Control& c) { return c.duringUpload; });
  EXPECT_FALSE(options->isEnabled());

  window_->WaitForUpload();
  expectAll("after the upload", [](const Control&) { return true; });
  EXPECT_TRUE(options->isEnabled());
}

// A picture cut short inside its compressed data looks whole to the drop,
// which reads its header only; the preview's full decode finds the damage at
// once, the window says so, and 上传 sends nothing, not even the first strips.
TEST_F(WindowCommandsTest, DamageFoundByThePreviewIsToldAtOnceAndNothingIsSent) {
  const Bytes whole = MakePng(640, 1600);
  const fs::path file = WritePicture(dir_.path() / "cut.png",
                                     Bytes(whole.begin(), whole.begin() + whole.size() * 6 / 10));
  emulator_->ClearLog();
  window_->OnFileDropped({file});
  EXPECT_TRUE(window_->WaitForDrop());
  EXPECT_EQ(Field("编辑框_切图数量")->text(), "4");  // the header measured
  ASSERT_TRUE(window_->WaitForPreview());
  EXPECT_TRUE(Output().endsWith(U("*图片文件不完整或已损坏，不能使用：cut.png\n")))
      << Output().toStdString();
  EXPECT_EQ(Status(), U("图片文件不完整或已损坏"));

  Upload();
  EXPECT_EQ(Output(),
            U("\n========= 操作信息 ===========\n*图片文件不完整或已损坏。没有上传任何图片。\n"));
  EXPECT_EQ(emulator_->Log(), "[]");

  DropPicture("whole.png", 300, 400);  // the next picture is judged afresh
  ASSERT_TRUE(window_->WaitForPreview());
  Upload();
  EXPECT_EQ(Output(), Line("whole.png", "width=\"300\" height=\"400\""));
}

// 复制单图链接 copies what the last job stored: a whole picture's link, or its
// strips' links one per line. Without any it is disabled and says why, never
// emptying the clipboard as a "copy"; a job that stored nothing keeps the
// links before it.
TEST_F(WindowCommandsTest, CopyCopiesTheLinksTheLastJobStored) {
  auto* copy = Find<QPushButton>("按钮_复制");
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->isEnabled());
  EXPECT_EQ(copy->toolTip(), U("还没有上传成功的图片，没有可复制的链接"));
  QGuiApplication::clipboard()->setText("before");
  window_->OnCopyClicked();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
  EXPECT_NE(Status(), U("复制成功！请直接去粘贴！"));

  DropPicture("banner.png", 640, 1200);
  Field("编辑框_切图数量")->setText("2");
  Upload();
  ASSERT_TRUE(copy->isEnabled());
  EXPECT_EQ(copy->toolTip(), "");
  QGuiApplication::clipboard()->setText("before");
  window_->OnCopyClicked();
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            U(site_ + "/banner_1.png\n" + site_ + "/banner_2.png"));
  EXPECT_EQ(Status(), U("复制成功！请直接去粘贴！"));

  ASSERT_TRUE(emulator_->PlanFailure(
      R"({"kind":"form","action":"status","status":400,"body":"{\"error\":\"boom\"}"})"));
  DropPicture("small.png", 300, 400);
  Upload();
  EXPECT_TRUE(copy->isEnabled());
  window_->OnCopyClicked();
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            U(site_ + "/banner_1.png\n" + site_ + "/banner_2.png"));
}

// A new picture starts without the words of the one before: the last job's
// status and the sizes typed for the old picture go.
TEST_F(WindowCommandsTest, ANewPictureClearsTheLastJobsStatusAndTheTypedSizes) {
  DropPicture("banner.png", 640, 1200);
  Upload();
  ASSERT_TRUE(IsDone(Status())) << Status().toStdString();
  Field("编辑框_宽度")->setText("320");
  Field("编辑框_高度")->setText("600");
  DropPicture("shoe.png", 800, 1600);
  EXPECT_EQ(Status(), "");
  EXPECT_EQ(Field("编辑框_宽度")->text(), "");
  EXPECT_EQ(Field("编辑框_高度")->text(), "");
  DropPicture("small.png", 300, 400);  // its own status still shows
  EXPECT_EQ(Status(), U("图片高度小于500，无需切片"));
}

// The progress bar follows the whole job: its value is the bytes sent, never
// going back, its text the strips stored of all; it ends full at "4/4" and
// goes away with the job. The strips of this small picture come to less than
// a kilobyte in all, which the bar must still show filled.
TEST_F(WindowCommandsTest, TheProgressBarFollowsTheWholeJob) {
  DropPicture("small.png", 20, 80);
  Field("编辑框_切图数量")->setText("4");
  auto* bar = window_->statusBar()->findChild<QProgressBar*>("jobProgress");
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->isVisible());
  struct Seen {
    int value, maximum;
    QString text;
  };
  std::vector<Seen> seen;
  QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
    seen.push_back({value, bar->maximum(), bar->text()});
  });
  window_->OnUploadClicked();
  EXPECT_TRUE(bar->isVisibleTo(window_.get()));
  window_->WaitForUpload();

  ASSERT_FALSE(seen.empty());
  for (size_t i = 1; i < seen.size(); ++i) {
    if (seen[i].maximum == seen[i - 1].maximum) {
      EXPECT_GE(seen[i].value, seen[i - 1].value);
    }
  }
  EXPECT_EQ(seen.back().value, seen.back().maximum);
  EXPECT_GT(seen.back().maximum, 0);
  EXPECT_EQ(bar->format(), U("4/4"));
  EXPECT_TRUE(IsDone(Status())) << Status().toStdString();
  EXPECT_FALSE(bar->isVisibleTo(window_.get()));
}

// A drop of several: the first picture is shown with the count typed for it,
// the others queued and published after it by one upload, each with the count
// its drop proposes, each page's lines after its picture's name; a file that
// is no picture is named at the drop, one that went missing since at the
// upload, and the others go on.
TEST_F(WindowCommandsTest, ADropOfSeveralPublishesEachAsAPageOfItsOwn) {
  std::ofstream(dir_.path() / "notes.txt") << "not a picture";
  WritePicture(dir_.path() / "temp" / "old.png", MakePng(4, 4));
  const fs::path first = WritePicture(dir_.path() / "first.png", MakePng(640, 1200));
  const fs::path second = WritePicture(dir_.path() / "second.png", MakePng(300, 1200));
  const fs::path gone = WritePicture(dir_.path() / "gone.png", MakePng(300, 400));
  window_->OnFileDropped({dir_.path() / "notes.txt", first, second, gone});
  EXPECT_TRUE(window_->WaitForDrop());
  EXPECT_EQ(Output(),
            U("\n========= 操作信息 ===========\n*不是可以识别的图片，没有加载：notes.txt\n"
              "\n========= 操作信息 ===========\n*共 3 张图片，上传时依次发布：first.png、"
              "second.png、gone.png\n") +
                testing::SizeShown(640, 1200));
  EXPECT_EQ(window_->queuedPictures(), (std::vector<fs::path>{second, gone}));
  EXPECT_FALSE(fs::exists(dir_.path() / "temp" / "old.png"));  // taken: the folder emptied
  Field("编辑框_切图数量")->setText("2");
  fs::remove(gone);

  auto* bar = window_->statusBar()->findChild<QProgressBar*>("jobProgress");
  std::vector<int> values;
  QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
    if (bar->maximum() == 1000) values.push_back(value);
  });
  Upload();
  const QString told =
      U("========= first.png =========\n") + Line("first_1.png", "width=\"700\"") +
      Line("first_2.png", "width=\"700\"") + U("========= second.png =========\n") +
      Line("second_1.png", "width=\"300\"") + Line("second_2.png", "width=\"300\"") +
      Line("second_3.png", "width=\"300\"") +
      U("========= gone.png =========\n*文件不存在，没有上传：gone.png\n");
  EXPECT_EQ(Output(), told);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), told);
  ASSERT_EQ(window_->lastPages().pages.size(), 3u);
  EXPECT_EQ(window_->lastPages().pages[1].outcome.stored.size(), 3u);
  // One bar for the job, never going back.
  ASSERT_FALSE(values.empty());
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
  EXPECT_GE(values.back(), 666);
  // 重传 is for a job of one picture; the picture shown is still the first.
  EXPECT_FALSE(Find<QPushButton>("按钮_重传")->isEnabled());
  EXPECT_EQ(window_->workingPicture().pictureName, "first");

  // A drop of one picture ends the queue.
  DropPicture("solo.png", 300, 400);
  EXPECT_TRUE(window_->queuedPictures().empty());
  Upload();
  EXPECT_EQ(Output(), Line("solo.png", "width=\"300\" height=\"400\""));
}

// With no upload host given, the job asks the region query first; the status
// bar then shows the bucket's region.
TEST_F(WindowCommandsTest, TheBucketsRegionShowsAfterTheFirstQuery) {
  auto* region = window_->statusBar()->findChild<QLabel*>("statusRegion");
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region->text(), "");
  client_.SetAccount(client_.accessKey(), client_.secretKey(), client_.bucket());
  client_.SetRegionQueryHost(emulator_->serviceHost());
  DropPicture("banner.png", 640, 1200);
  Upload();
  EXPECT_TRUE(IsDone(Status())) << Status().toStdString();
  EXPECT_EQ(region->text(), U("区域 z0"));
  EXPECT_NE(emulator_->Log().find("\"kind\":\"query\""), std::string::npos);
}

TEST_F(WindowCommandsTest, WholePictureSetsTheLinkThatCopyCopies) {
  DropPicture("small.png", 300, 400);
  EXPECT_EQ(Field("编辑框_切图数量")->text(), "1");
  EXPECT_EQ(Status(), U("图片高度小于500，无需切片"));
  Upload();
  EXPECT_EQ(Output(), Line("small.png", "width=\"300\" height=\"400\""));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), Output());

  window_->OnClearClicked();
  EXPECT_EQ(Output(), "");
  EXPECT_EQ(Status(), U("已经清空内容"));
  window_->OnCopyClicked();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), U(site_ + "/small.png"));
}

// The format chosen in the menu shapes the lines of strips and of a whole
// picture alike; the copy button still copies the bare link.
TEST_F(WindowCommandsTest, TheLinkFormatChosenShapesTheLines) {
  window_->findChild<QAction*>("linkFormat_markdown")->trigger();
  DropPicture("banner.png", 640, 1200);
  Field("编辑框_切图数量")->setText("2");
  Upload();
  EXPECT_EQ(Output(), U("![](" + site_ + "/banner_1.png)\n![](" + site_ + "/banner_2.png)\n"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), Output());

  window_->findChild<QAction*>("linkFormat_url")->trigger();
  DropPicture("small.png", 300, 400);
  Upload();
  EXPECT_EQ(Output(), U(site_ + "/small.png\n"));
  window_->OnCopyClicked();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), U(site_ + "/small.png"));
}

// The picture format chosen in the menu gives the keys its extension; the
// strips' size follows the lines in the output box but not on the clipboard.
TEST_F(WindowCommandsTest, ThePictureFormatChosenShapesTheKeysAndTheSizeIsTold) {
  window_->findChild<QAction*>("linkFormat_url")->trigger();
  window_->findChild<QAction*>("stripFormat_webp")->trigger();
  DropPicture("banner.png", 640, 1200);
  Field("编辑框_切图数量")->setText("2");
  Upload();
  const QString lines = U(site_ + "/banner_1.webp\n" + site_ + "/banner_2.webp\n");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), lines);
  EXPECT_TRUE(Output().startsWith(lines + U("共 2 张 WebP，"))) << Output().toStdString();
  EXPECT_TRUE(Output().contains(U("约为 PNG 的"))) << Output().toStdString();
}

// A pasted picture is uploaded whole, under the name the paste gave it.
TEST_F(WindowCommandsTest, APastedPictureGoesUpWhole) {
  QImage image(300, 400, QImage::Format_RGB32);
  image.fill(qRgb(20, 120, 220));
  QGuiApplication::clipboard()->setImage(image);
  window_->OnPasteTriggered();
  EXPECT_TRUE(window_->WaitForDrop());
  EXPECT_EQ(Field("编辑框_切图数量")->text(), "1");
  Upload();
  const QString output = Output();
  ASSERT_TRUE(output.startsWith(U("<img src=\"" + site_ + "/%E7%B2%98%E8%B4%B4-")))
      << output.toStdString();
  EXPECT_TRUE(output.contains(U(".png\" width=\"300\" height=\"400\""))) << output.toStdString();
}

TEST_F(WindowCommandsTest, ResizeInTheModeChosen) {
  // Proportional is chosen from the start.
  DropPicture("shoe.png", 800, 1200);
  Field("编辑框_宽度")->setText("400");
  window_->OnResizeClicked();
  EXPECT_EQ(Field("编辑框_高度")->text(), "600");
  EXPECT_EQ(Field("编辑框_切图数量")->text(), "2");
  EXPECT_TRUE(Output().endsWith(U("修改图片尺寸=真\n图片宽度:400\n图片高度：600\n")));

  Find<QRadioButton>("单选框2")->click();
  Field("编辑框_宽度")->setText("500");
  Field("编辑框_高度")->setText("1000");
  window_->OnResizeClicked();
  EXPECT_EQ(Field("编辑框_切图数量")->text(), "3");
  EXPECT_TRUE(Output().endsWith(U("修改图片尺寸==真\n图片宽度:500\n图片高度：1000\n")));
  EXPECT_EQ(Field("编辑框_高度")->text(), "1000");

  // Back to proportional: the typed height gives way to the dropped proportions.
  Find<QRadioButton>("单选框1")->click();
  Field("编辑框_宽度")->setText("300");
  window_->OnResizeClicked();
  EXPECT_EQ(Field("编辑框_高度")->text(), "450");
  EXPECT_TRUE(Output().endsWith(U("修改图片尺寸=真\n图片宽度:300\n图片高度：450\n")));

  // The last resized picture is what goes up whole.
  Field("编辑框_切图数量")->setText("1");
  Upload();
  EXPECT_EQ(Output(), Line("shoe.png", "width=\"300\" height=\"450\""));
  EXPECT_TRUE(notices_.empty());
}

TEST_F(WindowCommandsTest, ResizeWithoutAPictureAsksForOne) {
  Field("编辑框_宽度")->setText("400");
  window_->OnResizeClicked();
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(notices_[0], U("提示|图片不存在，请检查图片地址"));
  EXPECT_TRUE(Output().contains(U("清空临时文件夹")));
  EXPECT_FALSE(Output().contains(U("修改图片成功")));
}

TEST_F(WindowCommandsTest, FailedUploadShowsItsReasonAndNoLine) {
  ASSERT_TRUE(emulator_->PlanFailure(
      R"({"kind":"form","action":"status","status":400,"body":"{\"error\":\"boom\"}"})"));
  DropPicture("banner.png", 640, 400);
  Upload();
  EXPECT_EQ(Output(), U("*上传失败：banner.png，boom\n"));
  EXPECT_EQ(Status(), U("上传失败，请看输出框"));
  EXPECT_FALSE(Find<QPushButton>("按钮_复制")->isEnabled());  // no link was made
}

// A job that ends while the window is not in front (hidden behind others, or
// minimised) is announced with its counts; one that ends in front is not, nor
// one stopped (by 取消 or by closing the window: WindowStopTest).
TEST_F(WindowCommandsTest, AJobEndingBehindOtherWindowsIsAnnounced) {
  DropPicture("banner.png", 640, 1600);
  Field("编辑框_切图数量")->setText("3");
  Upload();  // the window was never shown: not the active one
  EXPECT_TRUE(IsDone(Status())) << Status().toStdString();
  ASSERT_EQ(announced_.size(), 1u);
  EXPECT_EQ(announced_[0], (FinishedJob{PublishEnd::kDone, 3, 0, 0, true}));

  window_->show();
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  Upload();
  EXPECT_TRUE(IsDone(Status())) << Status().toStdString();
  EXPECT_EQ(announced_.size(), 1u);

  ASSERT_TRUE(emulator_->PlanFailure(
      R"({"kind":"form","action":"status","status":400,"body":"{\"error\":\"boom\"}"})"));
  window_->showMinimized();
  Upload();
  ASSERT_EQ(announced_.size(), 2u);
  EXPECT_EQ(announced_[1], (FinishedJob{PublishEnd::kSomeFailed, 2, 1, 0, true}));
}

TEST_F(WindowCommandsTest, AChangedPictureIsReplacedOnlyWithTheBoxChecked) {
  DropPicture("banner.png", 60, 1200);
  Field("编辑框_切图数量")->setText("3");
  Upload();
  // Row 700 lies in the second strip.
  const fs::path changed =
      WritePicture(dir_.path() / "banner.png", testing::MakeChangedPng(60, 1200, {700}));
  window_->OnFileDropped({changed});
  EXPECT_TRUE(window_->WaitForDrop());
  Field("编辑框_切图数量")->setText("3");
  Upload();
  EXPECT_EQ(Output(), Line("banner_1.png", "width=\"60\"") + Line("banner_3.png", "width=\"60\"") +
                          U("*已有同名文件且内容不同：banner_2.png（勾选\"覆盖同名\"可替换）\n"));

  Find<QCheckBox>("选择框_覆盖同名")->setChecked(true);
  Upload();
  EXPECT_EQ(Output(), Line("banner_1.png", "width=\"60\"") + Line("banner_2.png", "width=\"60\"") +
                          Line("banner_3.png", "width=\"60\"") +
                          U("*CDN 缓存已刷新：1 个链接，今日还可刷新 499 个\n"));
  EXPECT_TRUE(IsDone(Status())) << Status().toStdString();
  EXPECT_EQ(emulator_->Refreshes(),
            "{\"requests\":[[\"" + site_ + "/banner_2.png\"]],\"urlSurplusDay\":499}");
}

// One strip at a time, so that the n-th request the emulator is told to
// refuse is the n-th strip's.
class WindowRetryTest : public WindowCommandsTest {
 protected:
  WindowRetryTest() { publishJobs_ = 1; }

  // The emulator refuses the form of the strips `strips` (numbers from 1) of
  // the next job with the same answer.
  void RefuseStrips(std::initializer_list<int> strips) {
    for (int strip : strips) {
      ASSERT_TRUE(emulator_->PlanFailure(
          R"({"kind":"form","nth":)" + std::to_string(strip) +
          R"(,"action":"status","status":400,"body":"{\"error\":\"boom\"}"})"));
    }
  }
  int Count(const std::string& kind) {
    const std::string log = emulator_->Log();
    int n = 0;
    const std::string needle = "\"kind\":\"" + kind + "\"";
    for (auto at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) ++n;
    return n;
  }
  QString Strips(std::initializer_list<int> strips, const std::string& stem = "banner") {
    QString lines;
    for (int strip : strips) {
      lines += Line(stem + "_" + std::to_string(strip) + ".png", "width=\"700\"");
    }
    return lines;
  }
};

// Strips refused for the same reason are told in one line after the others'
// lines, naming them; the status says meanwhile that failures happen. 重传
// then sends those strips alone, and the page's lines come complete, in page
// order, on the clipboard and behind 复制单图链接.
TEST_F(WindowRetryTest, RetrySendsTheFailedStripsAloneAndListsTheWholePage) {
  auto* retry = Find<QPushButton>("按钮_重传");
  ASSERT_NE(retry, nullptr);
  EXPECT_FALSE(retry->isEnabled());
  QStringList statuses;
  QObject::connect(window_->findChild<PublishController*>(), &PublishController::progressed,
                   [&statuses](const QString& status) { statuses.push_back(status); });

  DropPicture("banner.png", 640, 2000);
  Field("编辑框_切图数量")->setText("5");
  RefuseStrips({2, 4});
  Upload();
  EXPECT_EQ(Output(),
            Strips({1, 3, 5}) + U("*上传失败：2 张图片，boom：banner_2.png、banner_4.png\n"));
  EXPECT_EQ(Status(), U("上传失败，请看输出框"));
  // Which strip is under way when the failure is counted depends on timing.
  EXPECT_TRUE(std::any_of(statuses.begin(), statuses.end(), [](const QString& status) {
    return status.startsWith(U("正在上传 banner_")) && status.endsWith(U("（已有 1 张失败）"));
  })) << statuses.join("\n").toStdString();
  ASSERT_TRUE(retry->isEnabled());
  EXPECT_EQ(retry->toolTip(), U("只重传上次没有上传成功的 2 张图片，上传成功的不再上传"));

  emulator_->ClearLog();
  retry->click();
  EXPECT_FALSE(retry->isEnabled());  // while it runs
  window_->WaitForUpload();
  EXPECT_EQ(Count("form"), 2);
  const QString page = Strips({1, 2, 3, 4, 5});
  EXPECT_EQ(Output(), page);
  EXPECT_TRUE(IsDone(Status())) << Status().toStdString();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), page);
  window_->OnCopyClicked();
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            U(site_ + "/banner_1.png\n" + site_ + "/banner_2.png\n" + site_ + "/banner_3.png\n" +
              site_ + "/banner_4.png\n" + site_ + "/banner_5.png"));
  EXPECT_FALSE(retry->isEnabled());  // nothing is left
  EXPECT_EQ(retry->toolTip(),
            U("没有要重传的图片：上次上传没有失败，或者图片、分割数、Site、格式已经改了"));
}

// A retry that fails again leaves what is still missing for the next one; a
// stored strip is never sent twice.
TEST_F(WindowRetryTest, ARetryThatFailsAgainLeavesTheRest) {
  DropPicture("banner.png", 640, 2000);
  Field("编辑框_切图数量")->setText("5");
  RefuseStrips({2, 4});
  Upload();
  emulator_->ClearLog();
  RefuseStrips({1});  // the retry's first strip: strip 2
  Find<QPushButton>("按钮_重传")->click();
  window_->WaitForUpload();
  EXPECT_EQ(Output(), Strips({1, 3, 4, 5}) + U("*上传失败：banner_2.png，boom\n"));
  EXPECT_EQ(Count("form"), 2);

  emulator_->ClearLog();
  Find<QPushButton>("按钮_重传")->click();
  window_->WaitForUpload();
  EXPECT_EQ(Count("form"), 1);
  EXPECT_EQ(Output(), Strips({1, 2, 3, 4, 5}));
}

// The retry belongs to the picture and the plan that failed: a changed slice
// count, site or link format, a new picture or a resize ends it, and changing
// back does not bring it back.
TEST_F(WindowRetryTest, AnotherPictureOrPlanEndsTheRetry) {
  auto* retry = Find<QPushButton>("按钮_重传");
  struct Change {
    const char* what;
    std::function<void()> change;
    std::function<void()> back;
  } changes[] = {
      {"slice count", [&] { Field("编辑框_切图数量")->setText("4"); },
       [&] { Field("编辑框_切图数量")->setText("5"); }},
      {"site", [&] { Field("编辑框_site")->setText(U(site_ + "/shop")); },
       [&] { Field("编辑框_site")->setText(U(site_)); }},
      {"link format", [&] { window_->findChild<QAction*>("linkFormat_url")->trigger(); },
       [&] { window_->findChild<QAction*>("linkFormat_html")->trigger(); }},
      {"the same file dropped again", [&] { DropPicture("banner.png", 640, 2000); },
       [&] { Field("编辑框_切图数量")->setText("5"); }},
      {"resize",
       [&] {
         Field("编辑框_宽度")->setText("640");
         window_->OnResizeClicked();
       },
       [&] { Field("编辑框_切图数量")->setText("5"); }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    DropPicture("banner.png", 640, 2000);
    Field("编辑框_切图数量")->setText("5");
    RefuseStrips({3});
    Upload();
    ASSERT_TRUE(retry->isEnabled());
    c.change();
    EXPECT_FALSE(retry->isEnabled());
    c.back();
    EXPECT_FALSE(retry->isEnabled());
    window_->OnRetryClicked();  // refused as the button is
    EXPECT_FALSE(window_->IsUploading());
  }
}

// A tip on a line of the output box names its strip readably, its number and
// its size; the line itself keeps its link percent-encoded.
TEST_F(WindowCommandsTest, ALinesTipNamesItsStripReadably) {
  DropPicture("商品 图.png", 640, 1200);
  Field("编辑框_切图数量")->setText("3");
  Upload();
  const std::string encoded = "%E5%95%86%E5%93%81%20%E5%9B%BE";
  ASSERT_TRUE(Output().startsWith(Line(encoded + "_1.png", "width=\"700\"")))
      << Output().toStdString();
  auto* box = Find<QPlainTextEdit>("编辑框_输出框");
  auto* tips = box->findChild<OutputLineTips*>();
  ASSERT_NE(tips, nullptr);
  // The middle of the second line, wrapped over several rows of the box.
  QTextCursor line(box->document()->findBlockByNumber(1));
  line.movePosition(QTextCursor::EndOfBlock);
  const QPoint at = box->cursorRect(line).center();
  const QString tip = U("第 2 张，共 3 张：商品 图_2.png（640×400 像素）");
  EXPECT_EQ(tips->TipAt(at), tip);
  // Below the last line there is none.
  EXPECT_EQ(tips->TipAt(QPoint(5, box->viewport()->height() - 2)), "");

  // As the box asks for it when the mouse rests there.
  box->show();
  QHelpEvent help(QEvent::ToolTip, at, box->viewport()->mapToGlobal(at));
  QApplication::sendEvent(box->viewport(), &help);
  EXPECT_EQ(QToolTip::text(), tip);
  QToolTip::hideText();
}

// Stopping an upload while the service does not answer: the second strip's
// form is held far longer than any test runs. A suite of its own, so
// the held requests end with its emulator.
class WindowStopTest : public WindowCommandsTest {
 protected:
  // One strip at a time, so that the held request is the second strip's.
  WindowStopTest() { publishJobs_ = 1; }

  // Starts uploading `stem`.png in 4 strips and returns once the first strip's
  // line shows and the second one's form has had time to reach the held
  // answer. (On a machine too slow for that the stop comes before the
  // request goes out, with the same outcome.)
  // `held`: the emulator's plan for the held request.
  void StartStalledUpload(
      const std::string& stem,
      const char* held = R"({"kind":"form","nth":2,"action":"delay","seconds":120})") {
    ASSERT_TRUE(emulator_->PlanFailure(held));
    DropPicture(stem + ".png", 640, 1600);
    Field("编辑框_切图数量")->setText("4");
    window_->OnUploadClicked();
    QElapsedTimer waited;
    waited.start();
    while (!Output().contains(FirstLine(stem)) && waited.elapsed() < 20000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_TRUE(Output().contains(FirstLine(stem))) << Output().toStdString();
    waited.restart();
    while (waited.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(window_->IsUploading());
  }
  QString FirstLine(const std::string& stem) { return Line(stem + "_1.png", "width=\"700\""); }
  bool Stored(const std::string& key) {
    std::string content;
    return emulator_->Fetch(key, &content);
  }
};

TEST_F(WindowStopTest, StopButtonEndsAStalledUploadAndListsWhatWasStored) {
  StartStalledUpload("banner");
  QPushButton* button = Find<QPushButton>("按钮_上传");
  EXPECT_EQ(button->text(), U("取消"));
  EXPECT_TRUE(button->isEnabled());
  EXPECT_FALSE(Find<QPushButton>("按钮_改尺寸")->isEnabled());
  EXPECT_FALSE(Field("编辑框_切图数量")->isEnabled());

  QElapsedTimer stopping;
  stopping.start();
  button->click();
  window_->WaitForUpload();
  EXPECT_LT(stopping.elapsed(), 5000);

  EXPECT_EQ(Output(),
            FirstLine("banner") +
                U("*已取消，以下图片没有上传：banner_2.png、banner_3.png、banner_4.png\n"));
  EXPECT_EQ(Status(), U("已取消"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), FirstLine("banner"));
  EXPECT_EQ(button->text(), U("上  传"));
  EXPECT_TRUE(button->isEnabled());
  EXPECT_TRUE(Find<QPushButton>("按钮_改尺寸")->isEnabled());
  EXPECT_TRUE(Stored("banner_1.png"));
  EXPECT_FALSE(Stored("banner_2.png"));

  // The stop belonged to that upload: the next one runs to its end.
  emulator_->ClearLog();  // the held answer, if it was never asked for
  Upload();
  EXPECT_TRUE(IsDone(Status())) << Output().toStdString();
  EXPECT_TRUE(Stored("banner_4.png"));
}

// A stop that comes while the second strip's form is on the wire, after the
// service stored it (its answer held back), lists that strip stored, as
// tessellon-cli does: one short stat settles it before anything is listed.
TEST_F(WindowStopTest, AStripStoredWhileTheStopCameIsListedStored) {
  StartStalledUpload("banner", R"({"kind":"form","nth":2,"action":"late","seconds":120})");
  QElapsedTimer stopping;
  stopping.start();
  Find<QPushButton>("按钮_上传")->click();
  window_->WaitForUpload();
  EXPECT_LT(stopping.elapsed(), 5000);
  EXPECT_TRUE(Stored("banner_2.png"));
  EXPECT_EQ(Output(), FirstLine("banner") + Line("banner_2.png", "width=\"700\"") +
                          U("*已取消，以下图片没有上传：banner_3.png、banner_4.png\n"));
}

// A picture a later start hands over while an upload runs is refused, and
// both sides say why; the lines pasted at the end are the job's alone.
TEST_F(WindowStopTest, APictureHandedOverDuringAnUploadIsRefusedAndBothSidesSayWhy) {
  StartStalledUpload("banner", R"({"kind":"form","nth":2,"action":"delay","seconds":4})");
  const fs::path other = WritePicture(dir_.path() / "长图.png", MakePng(300, 400));
  std::vector<QString> told;
  WindowEnvironment env = BaseEnvironment();
  env.commandLinePictures = {QString::fromStdString(other.string())};
  env.inform = [&told](const QString& caption, const QString& text) {
    told.push_back(caption + "|" + text);
  };
  {
    QiniuClient client;
    MainWindow second(client, env);
    EXPECT_FALSE(second.OnWindowCreated());
    second.close();
  }
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], U("友情提醒:|没有打开 长图.png：程序正在上传图片。请等上传结束后再打开。"));
  const QString notice = U(
      "\n========= 操作信息 ===========\n*正在上传，没有加载：长图.png。请等上传结束后再打开。\n");
  EXPECT_TRUE(Output().contains(notice)) << Output().toStdString();

  window_->WaitForUpload();
  EXPECT_TRUE(IsDone(Status())) << Output().toStdString();
  QString lines = Output();
  lines.remove(notice);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), lines);
  EXPECT_EQ(window_->workingPicture().pictureName, "banner");
}

TEST_F(WindowStopTest, ClosingDuringAStalledUploadStopsItAndShutsDown) {
  StartStalledUpload("poster");
  QElapsedTimer closing;
  closing.start();
  window_->close();
  EXPECT_LT(closing.elapsed(), 5000);
  EXPECT_FALSE(window_->IsUploading());
  EXPECT_FALSE(window_->isVisible());
  EXPECT_TRUE(Output().startsWith(FirstLine("poster") +
                                  U("*已取消，以下图片没有上传：poster_2.png、poster_3.png、"
                                    "poster_4.png\n")))
      << Output().toStdString();
  // The shutdown steps ran after it.
  EXPECT_TRUE(fs::is_empty(dir_.path() / "temp"));
  EXPECT_FALSE(Stored("poster_2.png"));
  // Whoever closed the window knows the job was stopped: no desktop notice.
  EXPECT_TRUE(announced_.empty());
}

}  // namespace
}  // namespace tessellon
