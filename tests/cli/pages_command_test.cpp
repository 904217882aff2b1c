// The page library through tessellon-cli against the storage emulator: every
// publish recorded, `pages` listing them, `pages lines` giving a page's lines
// again in any format, `pages delete` taking a page down with the batch
// interface while keeping what other pages use, and a library that cannot be
// used never changing what a publish does.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <time.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "cli/cli.h"
#include "imaging/picture_codecs.h"
#include "library/page_library.h"
#include "platform/temporary_folder.h"
#include "tests/app/picture_files.h"
#include "tests/support/cli_runner.h"
#include "tests/support/emulator_fixture.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;

using Outcome = testing::ProgramRun;

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream stream(text);
  while (std::getline(stream, part, separator)) parts.push_back(part);
  return parts;
}

class PagesCommandTest : public testing::EmulatorTest {
 protected:
  void SetUp() override {
    EmulatorTest::SetUp();
    if (HasFatalFailure()) return;
    site_ = Site();
    ASSERT_TRUE(WriteSettingsFile(dir_.path() / "qnconfig.ini", site_));
    fs::create_directory(dir_.path() / "tmp");
    setenv("TMPDIR", (dir_.path() / "tmp").c_str(), 1);
    unsetenv("TESSELLON_LIBRARY");
    // Local time eight hours east of UTC, with no zone file needed.
    setenv("TZ", "UTC-8", 1);
    tzset();
  }
  void TearDown() override {
    unsetenv("TMPDIR");
    unsetenv("TESSELLON_LIBRARY");
    unsetenv("TZ");
    tzset();
  }

  // tessellon-cli with every host at the emulator, then `args`.
  Outcome Cli(std::vector<std::string> args) {
    const std::string h = emulator_->serviceHost();
    args.insert(args.begin(), {"--upload-host", h, "--rs-host", h, "--rsf-host", h});
    return testing::RunCliInProcess(args, dir_.path());
  }
  Outcome Publish(const std::string& picture, std::vector<std::string> options = {}) {
    options.insert(options.begin(), {"publish", (dir_.path() / picture).string()});
    return Cli(options);
  }
  void Picture(const std::string& name, int width, int height) {
    testing::WritePicture(dir_.path() / name, testing::MakePng(width, height));
  }
  fs::path DefaultLibrary() const { return dir_.path() / "tessellon-pages.sqlite"; }
  // The lines of `pages`, each split at its tabs.
  std::vector<std::vector<std::string>> Pages(std::vector<std::string> options = {}) {
    options.insert(options.begin(), "pages");
    const Outcome run = Cli(options);
    EXPECT_EQ(run.status, kExitSuccess) << run.err;
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : Split(run.out, '\n')) rows.push_back(Split(line, '\t'));
    return rows;
  }
  bool Stored(const std::string& key) {
    std::string content;
    return emulator_->Fetch(key, &content);
  }
  int Count(const std::string& kind) {
    const std::string log = emulator_->Log();
    int n = 0;
    const std::string needle = "\"kind\":\"" + kind + "\"";
    for (auto at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) ++n;
    return n;
  }

  TemporaryFolder dir_;
  std::string site_;
};

TEST_F(PagesCommandTest, EveryPublishIsListedAndItsLinesComeBackInAnyFormat) {
  Picture("banner.png", 640, 1200);
  const Outcome html = Publish("banner.png");
  ASSERT_EQ(html.status, kExitSuccess) << html.err;
  EXPECT_EQ(html.err, "");
  EXPECT_TRUE(fs::exists(DefaultLibrary()));  // beside the settings file

  std::vector<std::vector<std::string>> pages = Pages();
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].size(), 5u);
  EXPECT_EQ(pages[0][0], "1");
  EXPECT_TRUE(std::regex_match(pages[0][1], std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+08:00)")))
      << pages[0][1];
  EXPECT_EQ(pages[0][2], "banner.png");
  EXPECT_EQ(pages[0][3], "3");
  EXPECT_EQ(pages[0][4], emulator_->account().bucket);

  // The page knows where its picture is and has the top of its first strip
  // (640 x 400) as its thumbnail.
  {
    std::unique_ptr<PageLibrary> library;
    ASSERT_TRUE(PageLibrary::Open(DefaultLibrary(), &library).ok());
    PageRecord page;
    ASSERT_TRUE(library->ReadPage(1, &page).ok());
    EXPECT_EQ(fs::path(page.picturePath), fs::absolute(dir_.path() / "banner.png"));
    ArgbPixels thumbnail;
    ASSERT_TRUE(DecodePicture(page.thumbnail.data(), page.thumbnail.size(), thumbnail));
    EXPECT_EQ(thumbnail.width, 64);
    EXPECT_EQ(thumbnail.height, 40);
  }

  // Again in the page's own format, and in each format exactly as a publish in
  // it prints (those publishes are pages of their own).
  Outcome again = Cli({"pages", "lines", "1"});
  EXPECT_EQ(again.status, kExitSuccess) << again.err;
  EXPECT_EQ(again.out, html.out);
  for (const char* format : {"html", "markdown", "url"}) {
    SCOPED_TRACE(format);
    const Outcome published = Publish("banner.png", {"--links", format});
    ASSERT_EQ(published.status, kExitSuccess) << published.err;
    again = Cli({"pages", "lines", "1", "--links", format});
    EXPECT_EQ(again.status, kExitSuccess) << again.err;
    EXPECT_EQ(again.out, published.out);
  }

  // Newest first: the pages published within the same second by id.
  pages = Pages();
  ASSERT_EQ(pages.size(), 4u);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i][0], std::to_string(4 - i));
  }

  // A whole picture narrower than 500 pixels keeps its size in HTML.
  Picture("small.png", 320, 200);
  const Outcome whole = Publish("small.png", {"--links", "url"});
  ASSERT_EQ(whole.status, kExitSuccess) << whole.err;
  again = Cli({"pages", "lines", "5", "--links", "html"});
  EXPECT_EQ(again.out, "<img src=\"" + site_ +
                           "/small.png\" width=\"320\" height=\"200\" border=\"0\" vspace=\"0\" "
                           "hspace=\"0\" style=\"display:block;max-width:100%;height:auto\"/>\n");
  EXPECT_EQ(Cli({"pages", "lines", "5"}).out, whole.out);
}

// With content names the library answers for what its pages stored: a page
// published again asks the service nothing and sends nothing. Several
// pictures in one publish are a page each.
TEST_F(PagesCommandTest, ContentNamesAskTheLibraryFirstAndEachPictureIsAPage) {
  Picture("banner.png", 640, 1200);
  ASSERT_EQ(Publish("banner.png", {"--names", "content"}).status, kExitSuccess);
  emulator_->ClearLog();
  const Outcome again = Publish("banner.png", {"--names", "content"});
  ASSERT_EQ(again.status, kExitSuccess) << again.err;
  EXPECT_EQ(Count("stat"), 0);
  EXPECT_EQ(Count("mkfile") + Count("form"), 0);
  EXPECT_EQ(Pages().size(), 2u);

  Picture("cup.png", 320, 200);
  ASSERT_EQ(Publish("banner.png", {"--names", "content"}).status, kExitSuccess);
  ASSERT_EQ(
      Cli({"publish", (dir_.path() / "banner.png").string(), (dir_.path() / "cup.png").string()})
          .status,
      kExitSuccess);
  const std::vector<std::vector<std::string>> pages = Pages();
  ASSERT_EQ(pages.size(), 5u);
  EXPECT_EQ(pages[0][2], "cup.png");
  EXPECT_EQ(pages[1][2], "banner.png");
}

TEST_F(PagesCommandTest, APublishThatFailedInPartRecordsWhatWasStored) {
  ASSERT_TRUE(emulator_->PlanFailure(R"({"kind":"form","nth":2,"times":4,"action":"drop"})"));
  Picture("banner.png", 640, 1200);
  const Outcome run = Publish("banner.png", {"--jobs", "1"});
  EXPECT_EQ(run.status, kExitFailure);
  const std::vector<std::vector<std::string>> pages = Pages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0][3], "2");
  const std::string lines = Cli({"pages", "lines", "1"}).out;
  EXPECT_EQ(lines, run.out.substr(0, lines.size()));  // the stored lines, before the notice
  EXPECT_NE(lines.find("banner_3.png"), std::string::npos);
  EXPECT_EQ(lines.find("banner_2.png"), std::string::npos);

  // Nothing stored, nothing recorded: a dry run, a refused count.
  EXPECT_EQ(Publish("banner.png", {"--dry-run"}).status, kExitSuccess);
  EXPECT_EQ(Publish("banner.png", {"--parts", "2000"}).status, kExitFailure);
  EXPECT_EQ(Pages().size(), 1u);
}

TEST_F(PagesCommandTest, DeleteRemovesWhatNoOtherPageUses) {
  Picture("shop.png", 640, 1200);
  // Page 1: shop_1 to shop_3; page 2 replaces shop_1 and shop_2; page 3: other.png.
  ASSERT_EQ(Publish("shop.png").status, kExitSuccess);
  ASSERT_EQ(Publish("shop.png",
                    {"--parts", "2", "--overwrite", "--fusion-host", emulator_->serviceHost()})
                .status,
            kExitSuccess);
  Picture("other.png", 640, 600);
  ASSERT_EQ(Publish("other.png", {"--parts", "1"}).status, kExitSuccess);

  // Without --yes it only tells.
  emulator_->ClearLog();
  Outcome run = Cli({"pages", "delete", "1"});
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  EXPECT_EQ(run.out,
            "将删除：shop_3.png\n保留（其他页面也在用）：shop_1.png\n保留（其他页面也在用）："
            "shop_2.png\n以上只是预览，没有删除任何文件；加上 --yes 删除页面 1\n");
  EXPECT_EQ(emulator_->Log(), "[]");
  EXPECT_EQ(Pages().size(), 3u);

  run = Cli({"pages", "delete", "1", "--yes"});
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  EXPECT_EQ(
      run.out,
      "将删除：shop_3.png\n保留（其他页面也在用）：shop_1.png\n保留（其他页面也在用）："
      "shop_2.png\n已删除：shop_3.png\n保留（其他页面也在用）：shop_1.png\n保留（其他页面也在用）"
      "：shop_2.png\n页面 1 已从页面库删除\n");
  EXPECT_EQ(Count("batch"), 1);
  EXPECT_FALSE(Stored("shop_3.png"));
  EXPECT_TRUE(Stored("shop_1.png"));
  EXPECT_TRUE(Stored("shop_2.png"));
  std::vector<std::vector<std::string>> pages = Pages();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0][0], "3");
  EXPECT_EQ(pages[1][0], "2");

  // Now nothing else uses page 2's objects.
  run = Cli({"pages", "delete", "2", "--yes"});
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  EXPECT_FALSE(Stored("shop_1.png"));
  EXPECT_FALSE(Stored("shop_2.png"));
  EXPECT_TRUE(Stored("other.png"));
  EXPECT_EQ(Pages().size(), 1u);

  run = Cli({"pages", "delete", "2", "--yes"});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(run.err, "tessellon-cli pages: 页面库中没有编号为 2 的页面\n");
}

// The service deletes some objects and not others: the page keeps exactly
// those still stored, and running the delete again finishes the work. An
// object already gone (612) counts as deleted.
TEST_F(PagesCommandTest, ADeleteFailingPartWayLeavesThePageWithWhatIsStillStored) {
  Picture("banner.png", 640, 1600);
  const Outcome published = Publish("banner.png");
  ASSERT_EQ(published.status, kExitSuccess);
  ASSERT_EQ(Cli({"delete", "banner_1.png"}).status, kExitSuccess);  // gone by hand
  ASSERT_TRUE(emulator_->PlanFailure(
      R"({"kind":"batch_op","nth":3,"action":"status","status":599,"body":{"error":"busy"}})"));

  Outcome run = Cli({"pages", "delete", "1", "--yes"});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_NE(run.out.find("已删除：banner_1.png\n已删除：banner_2.png\n已删除：banner_4.png\n"
                         "没有删除：banner_3.png，busy（599）\n"
                         "页面 1 留在页面库中，还有 1 个文件没有删除；再运行一次可重试\n"),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(Stored("banner_3.png"));
  std::vector<std::vector<std::string>> pages = Pages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0][3], "1");
  EXPECT_EQ(Cli({"pages", "lines", "1"}).out, Split(published.out, '\n')[2] + "\n");

  // A batch the service never answered deletes nothing the page forgets.
  ASSERT_TRUE(emulator_->PlanFailure(R"({"kind":"batch","times":8,"action":"drop"})"));
  run = Cli({"pages", "delete", "1", "--yes"});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_NE(run.out.find("没有删除：banner_3.png，"), std::string::npos) << run.out;
  EXPECT_EQ(Pages()[0][3], "1");

  emulator_->ClearLog();
  run = Cli({"pages", "delete", "1", "--yes"});
  EXPECT_EQ(run.status, kExitSuccess) << run.out;
  EXPECT_FALSE(Stored("banner_3.png"));
  EXPECT_TRUE(Pages().empty());
}

// Where the library is: --library, else TESSELLON_LIBRARY, else beside the
// settings file; and whatever is wrong with it, the publish goes on as it
// would, with one line on standard error.
TEST_F(PagesCommandTest, AnUnusableLibraryNeverStopsAPublish) {
  Picture("banner.png", 640, 1200);
  const Outcome plain = Publish("banner.png", {"--jobs", "1"});
  ASSERT_EQ(plain.status, kExitSuccess);

  const fs::path damaged = dir_.path() / "damaged.sqlite";
  std::ofstream(damaged) << std::string(2048, 'x');
  const fs::path newer = dir_.path() / "newer.sqlite";
  {
    std::unique_ptr<PageLibrary> library;
    ASSERT_TRUE(PageLibrary::Open(newer, &library).ok());
  }
  sqlite3* db = nullptr;
  sqlite3_open(newer.string().c_str(), &db);
  sqlite3_exec(db, "PRAGMA user_version = 7", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  const fs::path locked = dir_.path() / "locked.sqlite";
  {
    std::unique_ptr<PageLibrary> library;
    ASSERT_TRUE(PageLibrary::Open(locked, &library).ok());
  }
  sqlite3* holder = nullptr;
  sqlite3_open(locked.string().c_str(), &holder);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

  const struct {
    fs::path file;
    std::string why;
  } cases[] = {
      {dir_.path(), "无法打开或创建页面库"},
      {dir_.path() / "no-folder" / "pages.sqlite", "无法打开或创建页面库"},
      {damaged, "页面库已损坏，或不是页面库文件"},
      {newer, "页面库是更新版本的程序写的（格式版本 7），本程序只认识到版本 " +
                  std::to_string(kPageLibraryVersion)},
      {locked, "页面库被另一个程序锁住"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.string());
    // Through the option, placed before the command.
    const std::string h = emulator_->serviceHost();
    const Outcome chosen =
        testing::RunCliInProcess({"--upload-host", h, "--library", c.file.string(), "publish",
                                  (dir_.path() / "banner.png").string(), "--jobs", "1"},
                                 dir_.path());
    EXPECT_EQ(chosen.status, kExitSuccess);
    EXPECT_EQ(chosen.out, plain.out);
    EXPECT_EQ(chosen.err, "*页面没有记入页面库：" + c.why + "（" + c.file.string() + "）\n");
  }
  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(holder);

  // The variable when no option is given; the option over the variable.
  const fs::path fromVariable = dir_.path() / "variable.sqlite";
  setenv("TESSELLON_LIBRARY", fromVariable.c_str(), 1);
  ASSERT_EQ(Publish("banner.png").status, kExitSuccess);
  EXPECT_EQ(Pages().size(), 1u);
  EXPECT_TRUE(fs::exists(fromVariable));
  const fs::path fromOption = dir_.path() / "option.sqlite";
  const Outcome listed = Cli({"--library", fromOption.string(), "pages"});
  EXPECT_EQ(listed.status, kExitSuccess);
  EXPECT_EQ(listed.out, "");  // no library there yet: nothing, and none made
  EXPECT_FALSE(fs::exists(fromOption));
}

TEST_F(PagesCommandTest, UsageAndMissingPages) {
  const struct {
    std::vector<std::string> args;
    std::string problem;
  } usage[] = {
      {{"pages", "lines"}, "缺少页面编号 ID"},
      {{"pages", "show", "1"}, "ACTION 只能是 lines 或 delete"},
      {{"pages", "--yes"}, "--links 和 --yes 只能和 lines、delete 一起用"},
      {{"pages", "lines", "1", "--yes"}, "--yes 只能和 delete 一起用"},
      {{"pages", "delete", "1", "--links", "url"}, "--links 只能和 lines 一起用"},
      {{"pages", "lines", "1", "--links", "bbcode"}, "--links 只能是 html、markdown 或 url"},
  };
  Picture("p.png", 64, 64);
  ASSERT_EQ(Publish("p.png").status, kExitSuccess);
  for (const auto& u : usage) {
    SCOPED_TRACE(u.problem);
    const Outcome run = Cli(u.args);
    EXPECT_EQ(run.status, kExitUsage);
    EXPECT_EQ(run.err.rfind("tessellon-cli pages: " + u.problem + "\n", 0), 0u) << run.err;
  }
  EXPECT_EQ(Cli({"pages", "lines", "0"}).status, kExitUsage);
  const Outcome missing = Cli({"pages", "lines", "9"});
  EXPECT_EQ(missing.status, kExitFailure);
  EXPECT_EQ(missing.err, "tessellon-cli pages: 页面库中没有编号为 9 的页面\n");
}

}  // namespace
}  // namespace tessellon
