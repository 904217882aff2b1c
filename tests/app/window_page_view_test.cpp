// The window's 页面库 view over the pages its uploads recorded: listed newest
// first and narrowed by name, a page's lines copied again in any link format
// exactly as `tessellon-cli pages lines` gives them, a page taken down only
// after its confirmation and only of what no other page uses, and a library
// that cannot be opened told in place of the list; each page with the
// thumbnail of its first strip, a preview of the cuts stored over its picture
// while that is unchanged, and 再次发布 publishing the edited picture with the
// page's options, sending only the strip that changed.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <fstream>

#include "library/page_library.h"
#include "tests/app/picture_files.h"
#include "tests/app/window_test_support.h"
#include "tests/storage/emulator_log.h"
#include "tests/support/cli_runner.h"
#include "tests/support/emulator_fixture.h"
#include "window/cut_preview_dialog.h"
#include "window/main_window.h"
#include "window/page_library_dialog.h"
#include "window/page_picture_reader.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;
using testing::U;

class WindowPageViewTest : public testing::WindowTestOn<testing::EmulatorTest> {
 protected:
  void Open(const fs::path& library) {
    library_ = library;
    ASSERT_TRUE(WriteSettingsFile(SettingsFile(), Site()));
    WindowEnvironment env = BaseEnvironment();
    env.paths.libraryFile = library;
    env.service.fusionHost = emulator_->serviceHost();
    env.confirm = [this](const QString& caption, const QString& text) {
      questions_.push_back(caption + U("|") + text);
      return answer_;
    };
    window_ = std::make_unique<MainWindow>(client_, env);
    ASSERT_TRUE(window_->OnWindowCreated());
    PointAtEmulator(client_);
  }
  void TearDown() override {
    if (window_) window_->close();
    window_.reset();
  }
  void DropAndUpload(const std::string& name, int width, int height, const char* count,
                     bool overwrite = false) {
    const fs::path file =
        testing::WritePicture(dir_.path() / name, testing::MakePng(width, height));
    window_->OnFileDropped({file});
    ASSERT_TRUE(window_->WaitForDrop());
    window_->findChild<QLineEdit*>(U("编辑框_切图数量"))->setText(count);
    window_->findChild<QCheckBox*>(U("选择框_覆盖同名"))->setChecked(overwrite);
    window_->OnUploadClicked();
    window_->WaitForUpload();
  }
  // The view, opened from the 文件 menu.
  PageLibraryDialog* View() {
    window_->findChild<QAction*>("pageLibraryAction")->trigger();
    return window_->pageLibraryDialog();
  }
  template <typename T>
  static T* Part(PageLibraryDialog* view, const char* name) {
    T* part = view->findChild<T*>(U(name));
    EXPECT_NE(part, nullptr) << name;
    return part;
  }
  static QStringList Rows(PageLibraryDialog* view) {
    QStringList rows;
    auto* list = Part<QListWidget>(view, "页面库_列表");
    for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
    return rows;
  }
  bool Stored(const std::string& key) {
    std::string content;
    return emulator_->Fetch(key, &content);
  }

  fs::path library_;
  std::unique_ptr<MainWindow> window_;
  std::vector<QString> questions_;
  bool answer_ = false;
};

TEST_F(WindowPageViewTest, PagesAreListedNewestFirstAndTheSearchNarrowsThem) {
  Open(dir_.path() / "pages.sqlite");
  if (HasFatalFailure()) return;
  DropAndUpload("Banner.png", 640, 1200, "3");
  PageLibraryDialog* open = View();
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(Rows(open).size(), 1);
  // An upload while the view is open shows in it once recorded.
  DropAndUpload("shoes.png", 640, 800, "2");
  EXPECT_EQ(Rows(open).size(), 2);
  EXPECT_EQ(window_->findChild<QAction*>("pageLibraryAction")->shortcut(),
            QKeySequence(Qt::CTRL | Qt::Key_L));
  PageLibraryDialog* view = View();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isVisible());
  const QString bucket = U(emulator_->account().bucket);
  QStringList rows = Rows(view);
  ASSERT_EQ(rows.size(), 2);
  EXPECT_TRUE(rows[0].contains(U("  shoes.png  2 个文件  ") + bucket)) << rows[0].toStdString();
  EXPECT_TRUE(rows[1].contains(U("  Banner.png  3 个文件  ") + bucket)) << rows[1].toStdString();
  auto* reason = Part<QLabel>(view, "页面库_原因");
  EXPECT_TRUE(reason->isHidden());

  auto* search = Part<QLineEdit>(view, "页面库_搜索");
  const struct {
    const char* typed;
    QStringList names;
  } cases[] = {
      {"ban", {"Banner.png"}},  // letters in any case
      {" .PNG ", {"shoes.png", "Banner.png"}},
      {"shoes", {"shoes.png"}},
      {"boots", {}},
      {"", {"shoes.png", "Banner.png"}},
  };
  for (const auto& c : cases) {
    search->setText(U(c.typed));
    rows = Rows(view);
    ASSERT_EQ(rows.size(), c.names.size()) << c.typed;
    for (int i = 0; i < rows.size(); ++i) {
      EXPECT_TRUE(rows[i].contains(U("  ") + c.names[i] + U("  "))) << c.typed;
    }
    EXPECT_EQ(reason->isHidden(), !c.names.isEmpty()) << c.typed;
    if (c.names.isEmpty()) {
      EXPECT_EQ(reason->text(), U("没有名字包含这些字的页面"));
      EXPECT_FALSE(Part<QPushButton>(view, "页面库_复制链接")->isEnabled());
      EXPECT_FALSE(Part<QPushButton>(view, "页面库_删除")->isEnabled());
    }
  }
}

TEST_F(WindowPageViewTest, CopyGivesThePagesLinesInTheFormatChosenAsPagesLinesDoes) {
  Open(dir_.path() / "pages.sqlite");
  if (HasFatalFailure()) return;
  DropAndUpload("banner.png", 640, 1200, "3");
  PageLibraryDialog* view = View();
  ASSERT_NE(view, nullptr);
  auto* formats = Part<QComboBox>(view, "页面库_链接格式");
  ASSERT_EQ(formats->count(), 3);
  const char* names[] = {"html", "markdown", "url"};
  QStringList copied;
  for (int i = 0; i < 3; ++i) {
    formats->setCurrentIndex(i);
    QGuiApplication::clipboard()->clear();
    Part<QPushButton>(view, "页面库_复制链接")->click();
    const testing::ProgramRun lines = testing::RunCliInProcess(
        {"--library", library_.string(), "pages", "lines", "1", "--links", names[i]}, dir_.path());
    ASSERT_EQ(lines.status, 0) << lines.err;
    QString expected = U(lines.out);
    expected.replace(U("\r\n"), U("\n"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected) << names[i];
    EXPECT_EQ(expected.count(U("banner_")), 3) << names[i];
    copied << expected;
  }
  EXPECT_NE(copied[0], copied[1]);
  EXPECT_NE(copied[1], copied[2]);
  EXPECT_EQ(Part<QLabel>(view, "页面库_结果")->text(), U("已复制 3 行链接"));
}

TEST_F(WindowPageViewTest, ThumbnailPreviewAndPublishAgainOfAnEditedPicture) {
  Open(dir_.path() / "pages.sqlite");
  if (HasFatalFailure()) return;
  // Published with content names and Markdown lines, in 3 strips of 400 rows.
  window_->findChild<QAction*>("names_content")->trigger();
  window_->findChild<QAction*>("linkFormat_markdown")->trigger();
  DropAndUpload("banner.png", 640, 1200, "3");
  const fs::path picture = dir_.path() / "banner.png";
  PageLibraryDialog* view = View();
  ASSERT_NE(view, nullptr);
  auto* list = Part<QListWidget>(view, "页面库_列表");
  ASSERT_EQ(list->count(), 1);
  const QList<QSize> sizes = list->item(0)->icon().availableSizes();
  ASSERT_FALSE(sizes.isEmpty());
  EXPECT_EQ(sizes.front(), QSize(64, 40));  // the top of the 640 x 400 first strip

  // The preview shows the stored cuts over the picture as published.
  Part<QPushButton>(view, "页面库_预览")->click();
  ASSERT_TRUE(view->pictureReader()->WaitUntilDone());
  ASSERT_NE(view->preview(), nullptr);
  EXPECT_EQ(view->preview()->view()->layout().cuts.size(), 2u);
  view->preview()->close();

  // The picture edited inside its second strip: no preview of the old cuts
  // over it, but published again it sends that strip alone, with the page's
  // options although the window's were changed since.
  testing::WritePicture(picture, testing::MakeChangedPng(640, 1200, {500}));
  Part<QPushButton>(view, "页面库_预览")->click();
  ASSERT_TRUE(view->pictureReader()->WaitUntilDone());
  EXPECT_EQ(Part<QLabel>(view, "页面库_结果")->text(),
            U("图片在发布后改动过，预览不出发布时的切割（" + picture.string() + "）"));
  window_->findChild<QAction*>("names_original")->trigger();
  window_->findChild<QAction*>("linkFormat_html")->trigger();
  window_->findChild<QLineEdit*>(U("编辑框_切图数量"))->setText("5");
  emulator_->ClearLog();
  Part<QPushButton>(view, "页面库_再次发布")->click();
  EXPECT_EQ(Part<QLabel>(view, "页面库_结果")->text(),
            U("已在主窗口按这一页的选项重新发布 banner.png"));
  ASSERT_TRUE(window_->WaitForDrop());
  window_->WaitForUpload();
  int sent = 0;
  for (const auto& r : testing::ParseLog(emulator_->Log())) {
    sent += r.kind == "mkfile" || r.kind == "form";
  }
  EXPECT_EQ(sent, 1);

  std::unique_ptr<PageLibrary> library;
  ASSERT_TRUE(PageLibrary::Open(library_, &library).ok());
  std::vector<PageSummary> pages;
  ASSERT_TRUE(library->ListPages(&pages).ok());
  ASSERT_EQ(pages.size(), 2u);
  PageRecord first, again;
  ASSERT_TRUE(library->ReadPage(pages[1].id, &first).ok());
  ASSERT_TRUE(library->ReadPage(pages[0].id, &again).ok());
  EXPECT_EQ(again.options, first.options);
  ASSERT_EQ(again.objects.size(), 3u);
  EXPECT_EQ(again.objects[0].key, first.objects[0].key);
  EXPECT_NE(again.objects[1].key, first.objects[1].key);
  EXPECT_EQ(again.objects[2].key, first.objects[2].key);
  EXPECT_TRUE(window_->findChild<QAction*>("names_content")->isChecked());
  EXPECT_TRUE(window_->findChild<QAction*>("linkFormat_markdown")->isChecked());

  // A picture no longer there is said, and nothing is dropped.
  fs::remove(picture);
  list->setCurrentRow(0);
  Part<QPushButton>(view, "页面库_再次发布")->click();
  EXPECT_EQ(Part<QLabel>(view, "页面库_结果")->text(),
            U("找不到这一页的图片（" + picture.string() + "）"));
  EXPECT_FALSE(window_->IsReadingDrop());
}

TEST_F(WindowPageViewTest, DeleteAsksFirstAndRemovesWhatNoOtherPageUses) {
  Open(dir_.path() / "pages.sqlite");
  if (HasFatalFailure()) return;
  // The older page: shop_1 to shop_3; the newer replaces shop_1 and shop_2.
  DropAndUpload("shop.png", 640, 1200, "3");
  DropAndUpload("shop.png", 640, 1200, "2", true);
  PageLibraryDialog* view = View();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(Rows(view).size(), 2);
  Part<QListWidget>(view, "页面库_列表")->setCurrentRow(1);

  // The account fields as they stand are the account used: one of another
  // bucket deletes nothing and asks nothing.
  auto* bucketField = window_->findChild<QLineEdit*>(U("编辑框_Bucket"));
  ASSERT_NE(bucketField, nullptr);
  const QString bucket = bucketField->text();
  bucketField->setText(U("another-bucket"));
  answer_ = true;
  Part<QPushButton>(view, "页面库_删除")->click();
  EXPECT_TRUE(questions_.empty());
  EXPECT_EQ(
      Part<QLabel>(view, "页面库_结果")->text(),
      U("页面 1 在空间 ") + bucket + U("，当前账号的空间是 another-bucket，没有删除任何文件"));
  bucketField->setText(bucket);

  // Refused: nothing happens.
  answer_ = false;
  Part<QPushButton>(view, "页面库_删除")->click();
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0],
            U("删除页面|删除页面“shop.png”？\n将从空间删除 1 个文件：\n  shop_3.png\n"
              "保留 2 个文件（其他页面也在用）：\n  shop_1.png\n  shop_2.png\n"));
  EXPECT_TRUE(Stored("shop_3.png"));
  EXPECT_EQ(Rows(view).size(), 2);

  answer_ = true;
  Part<QPushButton>(view, "页面库_删除")->click();
  EXPECT_EQ(questions_.size(), 2u);
  EXPECT_FALSE(Stored("shop_3.png"));
  EXPECT_TRUE(Stored("shop_1.png"));
  EXPECT_TRUE(Stored("shop_2.png"));
  const QStringList rows = Rows(view);
  ASSERT_EQ(rows.size(), 1);
  EXPECT_TRUE(rows[0].contains(U("2 个文件")));
  EXPECT_EQ(Part<QLabel>(view, "页面库_结果")->text(),
            U("已删除：shop_3.png\n保留（其他页面也在用）：shop_1.png\n保留（其他页面也在用）："
              "shop_2.png\n页面 1 已从页面库删除\n"));

  // The last page: nothing else uses its objects now.
  Part<QPushButton>(view, "页面库_删除")->click();
  EXPECT_FALSE(Stored("shop_1.png"));
  EXPECT_FALSE(Stored("shop_2.png"));
  EXPECT_TRUE(Rows(view).isEmpty());
  EXPECT_EQ(Part<QLabel>(view, "页面库_原因")->text(),
            U("页面库中还没有页面；每次上传都会记入一个页面"));
}

TEST_F(WindowPageViewTest, AnUnusableLibraryShowsWhyInsteadOfAList) {
  const fs::path damaged = dir_.path() / "pages.sqlite";
  std::ofstream(damaged) << "no database, only words, long enough to be read as a header......";
  Open(damaged);
  if (HasFatalFailure()) return;
  PageLibraryDialog* view = View();
  ASSERT_NE(view, nullptr);
  auto* reason = Part<QLabel>(view, "页面库_原因");
  EXPECT_FALSE(reason->isHidden());
  EXPECT_EQ(reason->text(), U("页面库已损坏，或不是页面库文件（" + damaged.string() + "）"));
  EXPECT_TRUE(Part<QListWidget>(view, "页面库_列表")->isHidden());
  EXPECT_FALSE(Part<QPushButton>(view, "页面库_删除")->isEnabled());
  // A library not made yet is one without pages.
  window_->close();
  window_.reset();
  Open(dir_.path() / "none.sqlite");
  if (HasFatalFailure()) return;
  view = View();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(Part<QLabel>(view, "页面库_原因")->text(),
            U("页面库中还没有页面；每次上传都会记入一个页面"));
  EXPECT_TRUE(Rows(view).isEmpty());
  EXPECT_FALSE(fs::exists(dir_.path() / "none.sqlite"));
}

}  // namespace
}  // namespace tessellon
