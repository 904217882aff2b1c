// The window records every upload in the page library, on the job's thread:
// the page with what was stored, a retry's page in place of the first job's,
// and a library that cannot be used told in one line after the lines, which
// stay alone on the clipboard.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>

#include "app/pages/picture_digest.h"
#include "library/page_library.h"
#include "tests/app/picture_files.h"
#include "tests/app/window_test_support.h"
#include "tests/support/emulator_fixture.h"
#include "window/main_window.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;
using testing::U;

class WindowPageLibraryTest : public testing::WindowTestOn<testing::EmulatorTest> {
 protected:
  void Open(const fs::path& library) {
    site_ = Site();
    ASSERT_TRUE(WriteSettingsFile(SettingsFile(), site_));
    WindowEnvironment env = BaseEnvironment();
    env.paths.libraryFile = library;
    window_ = std::make_unique<MainWindow>(client_, env);
    ASSERT_TRUE(window_->OnWindowCreated());
    PointAtEmulator(client_);
  }
  void TearDown() override {
    if (window_) window_->close();
    window_.reset();
  }
  void DropAndUpload(const std::string& name, int width, int height, const char* count) {
    const fs::path file =
        testing::WritePicture(dir_.path() / name, testing::MakePng(width, height));
    window_->OnFileDropped({file});
    ASSERT_TRUE(window_->WaitForDrop());
    window_->findChild<QLineEdit*>(QStringLiteral("编辑框_切图数量"))->setText(count);
    window_->OnUploadClicked();
    window_->WaitForUpload();
  }
  std::vector<PageSummary> Pages(const fs::path& library) {
    std::unique_ptr<PageLibrary> opened;
    EXPECT_TRUE(PageLibrary::Open(library, &opened).ok());
    std::vector<PageSummary> pages;
    if (opened) {
      EXPECT_TRUE(opened->ListPages(&pages).ok());
    }
    return pages;
  }

  std::string site_;
  std::unique_ptr<MainWindow> window_;
};

TEST_F(WindowPageLibraryTest, EveryUploadIsRecordedAndARetryTakesItsFirstJobsPlace) {
  const fs::path library = dir_.path() / "pages.sqlite";
  Open(library);
  if (HasFatalFailure()) return;
  DropAndUpload("banner.png", 640, 1200, "3");
  std::vector<PageSummary> pages = Pages(library);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].pictureName, "banner.png");
  EXPECT_EQ(pages[0].objectCount, 3);
  EXPECT_EQ(pages[0].bucket, emulator_->account().bucket);
  std::unique_ptr<PageLibrary> opened;
  ASSERT_TRUE(PageLibrary::Open(library, &opened).ok());
  PageRecord page;
  ASSERT_TRUE(opened->ReadPage(pages[0].id, &page).ok());
  EXPECT_EQ(page.site, site_);
  EXPECT_EQ(page.objects[2].key, "banner_3.png");
  EXPECT_EQ(page.objects[2].mimeType, "image/png");
  EXPECT_EQ(page.objects[2].y, 800);
  EXPECT_EQ(page.objects[2].height, 400);
  EXPECT_FALSE(page.objects[2].etag.empty());
  // The digest of the dropped file's bytes, hashed beside the uploads.
  const Bytes dropped = testing::MakePng(640, 1200);
  EXPECT_EQ(page.pictureSha1, PictureSha1(dropped));
  EXPECT_EQ(page.pictureSha1.size(), 40u);

  // The second strip refused: the page holds the two stored; the retry's page,
  // the whole page, takes its place.
  ASSERT_TRUE(emulator_->PlanFailure(
      R"({"kind":"form","nth":2,"action":"status","status":400,"body":{"error":"boom"}})"));
  DropAndUpload("second.png", 640, 800, "2");
  pages = Pages(library);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].objectCount, 1);
  window_->OnRetryClicked();
  window_->WaitForUpload();
  pages = Pages(library);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].objectCount, 2);
}

TEST_F(WindowPageLibraryTest, AnUnusableLibraryIsToldAfterTheLines) {
  Open(dir_.path());  // a folder
  if (HasFatalFailure()) return;
  DropAndUpload("banner.png", 640, 800, "2");
  const QString lines = QGuiApplication::clipboard()->text();
  EXPECT_TRUE(lines.startsWith(U("<img src=\""))) << lines.toStdString();
  EXPECT_EQ(lines.count(U("<img")), 2);
  EXPECT_FALSE(lines.contains(U("页面库")));
  EXPECT_EQ(testing::OutputOf(*window_), lines + U("*页面没有记入页面库：无法打开或创建页面库（" +
                                                   dir_.path().string() + "）\n"));
}

}  // namespace
}  // namespace tessellon
