// The page library on real SQLite files: pages kept and read back whole, the
// keys shared with other pages, removal, and every way a file can be unfit
// (missing, a folder, damaged, locked, another program's, newer) given as a
// status, never thrown. The layout's upgrades are checked with steps of the
// test's own, as a later version of the program would add them.

#include "library/page_library.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

#include "library/schema_upgrade.h"
#include "platform/temporary_folder.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;
using Code = LibraryStatus::Code;

// A raw connection to `file`, for what the test does behind the library's back.
class RawDatabase {
 public:
  explicit RawDatabase(const fs::path& file) { sqlite3_open(file.string().c_str(), &db_); }
  ~RawDatabase() { sqlite3_close(db_); }
  bool Run(const std::string& sql) {
    return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  std::int64_t Number(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    std::int64_t value = -1;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      value = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
    return value;
  }
  sqlite3* get() { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

PageObject Object(const std::string& key, int strip, std::int32_t y) {
  PageObject object;
  object.key = key;
  object.etag = "Fh" + key;
  object.bytes = 1000 + strip;
  object.mimeType = "image/png";
  object.strip = strip;
  object.y = y;
  object.width = 790;
  object.height = 400;
  object.link = "http://cdn.example.com/" + key;
  object.line = "<img src=\"http://cdn.example.com/" + key + "\"/>\r\n";
  return object;
}

PageRecord Page(const std::string& name, std::int64_t published,
                const std::vector<std::string>& keys, const std::string& bucket = "shop") {
  PageRecord page;
  page.published = published;
  page.pictureName = name;
  page.pictureWidth = 790;
  page.pictureHeight = 400 * static_cast<std::int32_t>(keys.size());
  page.pictureSha1 = "da39a3ee5e6b4b0d3255bfef95601890afd80709";
  page.bucket = bucket;
  page.site = "http://cdn.example.com";
  page.options = {
      static_cast<int>(keys.size()), "smart", 0, "webp", 80, false, "markdown", "original", true};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    page.objects.push_back(Object(keys[i], static_cast<int>(i) + 1, 400 * static_cast<int>(i)));
  }
  return page;
}

class PageLibraryTest : public ::testing::Test {
 protected:
  fs::path File() const { return dir_.path() / "pages.sqlite"; }
  std::unique_ptr<PageLibrary> Open() {
    std::unique_ptr<PageLibrary> library;
    const LibraryStatus status = PageLibrary::Open(File(), &library);
    EXPECT_TRUE(status.ok()) << status.detail;
    return library;
  }
  std::int64_t Add(PageLibrary& library, const PageRecord& page) {
    std::int64_t id = 0;
    EXPECT_TRUE(library.AddPage(page, &id).ok());
    return id;
  }
  Code OpenCode(const fs::path& file, PageLibrary::Options options = {}) {
    std::unique_ptr<PageLibrary> library;
    const LibraryStatus status = PageLibrary::Open(file, options, &library);
    EXPECT_EQ(library != nullptr, status.ok());
    return status.code;
  }

  TemporaryFolder dir_;
};

TEST_F(PageLibraryTest, PagesComeBackWholeNewestFirst) {
  std::unique_ptr<PageLibrary> library = Open();
  ASSERT_TRUE(library);
  const PageRecord first = Page("旧页.png", 1000, {"a_1.png", "a_2.png"});
  const PageRecord second = Page("new.png", 2000, {"b.png"});
  const PageRecord sameTime = Page("same.png", 2000, {"c_1.png", "c_2.png", "c_3.png"});
  const std::int64_t a = Add(*library, first);
  const std::int64_t b = Add(*library, second);
  const std::int64_t c = Add(*library, sameTime);
  EXPECT_GT(a, 0);
  EXPECT_NE(a, b);

  std::vector<PageSummary> pages;
  ASSERT_TRUE(library->ListPages(&pages).ok());
  EXPECT_EQ(pages, (std::vector<PageSummary>{{c, 2000, "same.png", 3, "shop"},
                                             {b, 2000, "new.png", 1, "shop"},
                                             {a, 1000, "旧页.png", 2, "shop"}}));

  // Another connection (another program) reads what this one wrote.
  library.reset();
  library = Open();
  PageRecord read;
  ASSERT_TRUE(library->ReadPage(a, &read).ok());
  PageRecord expected = first;
  expected.id = a;
  EXPECT_EQ(read, expected);

  EXPECT_EQ(library->ReadPage(c + 100, &read).code, Code::kNoSuchPage);
  EXPECT_EQ(read, expected);  // untouched
}

TEST_F(PageLibraryTest, SharedKeysAreThoseOfOtherPagesOfTheSameBucket) {
  std::unique_ptr<PageLibrary> library = Open();
  const std::int64_t page =
      Add(*library, Page("p.png", 1, {"s_1.png", "s_2.png", "s_3.png", "s_4.png"}));
  Add(*library, Page("edit.png", 2, {"s_1.png", "x.png", "s_3.png"}));
  // The same key in another bucket is another object.
  Add(*library, Page("elsewhere.png", 3, {"s_4.png"}, "other-bucket"));

  std::vector<std::string> shared;
  ASSERT_TRUE(library->KeysSharedWithOtherPages(page, &shared).ok());
  EXPECT_EQ(shared, (std::vector<std::string>{"s_1.png", "s_3.png"}));
  EXPECT_EQ(library->KeysSharedWithOtherPages(999, &shared).code, Code::kNoSuchPage);

  std::string etag;
  bool found = false;
  ASSERT_TRUE(library->FindObject("shop", "x.png", &etag, &found).ok());
  EXPECT_TRUE(found);
  EXPECT_EQ(etag, "Fhx.png");
  ASSERT_TRUE(library->FindObject("shop", "none.png", &etag, &found).ok());
  EXPECT_FALSE(found);
  EXPECT_EQ(etag, "");
}

TEST_F(PageLibraryTest, RemovingObjectsAndPages) {
  std::unique_ptr<PageLibrary> library = Open();
  const std::int64_t page = Add(*library, Page("p.png", 1, {"k_1.png", "k_2.png", "k_3.png"}));
  const std::int64_t other = Add(*library, Page("q.png", 2, {"k_2.png"}));

  ASSERT_TRUE(library->RemoveObjects(page, {"k_1.png", "k_3.png"}).ok());
  PageRecord read;
  ASSERT_TRUE(library->ReadPage(page, &read).ok());
  ASSERT_EQ(read.objects.size(), 1u);
  EXPECT_EQ(read.objects[0].key, "k_2.png");

  ASSERT_TRUE(library->RemovePage(page).ok());
  EXPECT_EQ(library->ReadPage(page, &read).code, Code::kNoSuchPage);
  EXPECT_EQ(library->RemovePage(page).code, Code::kNoSuchPage);
  EXPECT_EQ(library->RemoveObjects(page, {"k_2.png"}).code, Code::kNoSuchPage);
  // The other page keeps its object; a new page never takes an old id.
  ASSERT_TRUE(library->ReadPage(other, &read).ok());
  EXPECT_EQ(read.objects.size(), 1u);
  EXPECT_GT(Add(*library, Page("r.png", 3, {"r.png"})), other);

  // A page that takes another's place: the old one goes in the same write.
  const std::int64_t retried = Add(*library, Page("s.png", 4, {"s_1.png"}));
  std::int64_t again = 0;
  ASSERT_TRUE(library->AddPage(Page("s.png", 5, {"s_1.png", "s_2.png"}), &again, retried).ok());
  EXPECT_EQ(library->ReadPage(retried, &read).code, Code::kNoSuchPage);
  ASSERT_TRUE(library->ReadPage(again, &read).ok());
  EXPECT_EQ(read.objects.size(), 2u);
}

TEST_F(PageLibraryTest, NewAndEmptyFilesGetTheLayout) {
  std::ofstream(File()).flush();  // an empty file is a database at version 0
  ASSERT_TRUE(Open());
  RawDatabase raw(File());
  EXPECT_EQ(raw.Number("PRAGMA user_version"), kPageLibraryVersion);
  EXPECT_EQ(raw.Number("PRAGMA application_id"), kPageLibraryApplicationId);
  EXPECT_EQ(raw.Number("SELECT count(*) FROM sqlite_master WHERE name = 'objects'"), 1);

  // Opening again changes nothing.
  ASSERT_TRUE(Open());
  EXPECT_EQ(raw.Number("PRAGMA user_version"), kPageLibraryVersion);

  // Not to be created: a missing file says so and is not made.
  PageLibrary::Options existing;
  existing.create = false;
  EXPECT_EQ(OpenCode(dir_.path() / "none.sqlite", existing), Code::kMissing);
  EXPECT_FALSE(fs::exists(dir_.path() / "none.sqlite"));
}

TEST_F(PageLibraryTest, UnfitFilesGiveTheirReason) {
  // A folder, a file in a folder that does not exist.
  EXPECT_EQ(OpenCode(dir_.path()), Code::kCannotOpen);
  EXPECT_EQ(OpenCode(dir_.path() / "no-folder" / "pages.sqlite"), Code::kCannotOpen);

  // Text, and a database whose pages were overwritten.
  const fs::path text = dir_.path() / "text.sqlite";
  std::ofstream(text) << std::string(4096, 'x');
  EXPECT_EQ(OpenCode(text), Code::kDamaged);
  ASSERT_TRUE(Open());
  {
    std::fstream damage(File(), std::ios::in | std::ios::out | std::ios::binary);
    damage.seekp(100);
    damage << std::string(3000, '\xA5');
  }
  EXPECT_EQ(OpenCode(File()), Code::kDamaged);

  // Another program's database, with or without a version of its own.
  const fs::path foreign = dir_.path() / "foreign.sqlite";
  {
    RawDatabase raw(foreign);
    ASSERT_TRUE(raw.Run("CREATE TABLE pages (x); INSERT INTO pages VALUES (1)"));
  }
  EXPECT_EQ(OpenCode(foreign), Code::kNotALibrary);
  {
    RawDatabase raw(foreign);
    ASSERT_TRUE(raw.Run("PRAGMA user_version = 1"));
  }
  EXPECT_EQ(OpenCode(foreign), Code::kNotALibrary);
  RawDatabase raw(foreign);
  EXPECT_EQ(raw.Number("SELECT count(*) FROM pages"), 1);  // untouched
}

TEST_F(PageLibraryTest, ANewerLayoutIsRefusedUntouched) {
  ASSERT_TRUE(Open());
  RawDatabase raw(File());
  ASSERT_TRUE(raw.Run("PRAGMA user_version = " + std::to_string(kPageLibraryVersion + 1)));
  std::unique_ptr<PageLibrary> library;
  const LibraryStatus status = PageLibrary::Open(File(), &library);
  EXPECT_EQ(status.code, Code::kNewerVersion);
  EXPECT_EQ(status.version, kPageLibraryVersion + 1);
  EXPECT_FALSE(library);
  EXPECT_EQ(raw.Number("PRAGMA user_version"), kPageLibraryVersion + 1);
}

TEST_F(PageLibraryTest, ALockedFileIsBusyAfterTheWait) {
  PageLibrary::Options brief;
  brief.busyMilliseconds = 50;
  std::unique_ptr<PageLibrary> library;
  ASSERT_TRUE(PageLibrary::Open(File(), brief, &library).ok());
  RawDatabase other(File());
  ASSERT_TRUE(other.Run("BEGIN EXCLUSIVE"));
  EXPECT_EQ(OpenCode(File(), brief), Code::kBusy);
  std::int64_t id = 0;
  std::vector<PageSummary> pages;
  EXPECT_EQ(library->ListPages(&pages).code, Code::kBusy);
  ASSERT_TRUE(other.Run("COMMIT"));

  // A reader's lock lets others read but not write.
  ASSERT_TRUE(other.Run("BEGIN; SELECT count(*) FROM pages"));
  EXPECT_EQ(other.Number("SELECT count(*) FROM pages"), 0);
  std::unique_ptr<PageLibrary> brieflyWaiting;
  ASSERT_TRUE(PageLibrary::Open(File(), brief, &brieflyWaiting).ok());
  ASSERT_TRUE(other.Run("COMMIT"));
  ASSERT_TRUE(other.Run("BEGIN IMMEDIATE"));
  EXPECT_EQ(brieflyWaiting->AddPage(Page("p.png", 1, {"p.png"}), &id).code, Code::kBusy);
  EXPECT_EQ(id, 0);
  ASSERT_TRUE(other.Run("ROLLBACK"));
  EXPECT_TRUE(brieflyWaiting->AddPage(Page("p.png", 1, {"p.png"}), &id).ok());
}

// The upgrade path with steps as a later version would have them: files of
// this version taken two versions on, and a step that fails leaving the file
// as it was.
TEST_F(PageLibraryTest, UpgradesRunTheMissingStepsInOneTransaction) {
  {
    std::unique_ptr<PageLibrary> library = Open();
    Add(*library, Page("p.png", 1, {"p_1.png", "p_2.png"}));
  }
  const int next = kPageLibraryVersion + 1;
  const int last = kPageLibraryVersion + 2;
  std::vector<SchemaStep> steps = PageLibrarySteps();
  steps.push_back({next, "ALTER TABLE pages ADD COLUMN note TEXT NOT NULL DEFAULT ''"});
  steps.push_back({last, "CREATE TABLE tags (page INTEGER, tag TEXT)"});

  std::vector<SchemaStep> failing = steps;
  failing.back().sql = "CREATE TABLE pages (x)";  // already there: the step fails
  RawDatabase raw(File());
  EXPECT_EQ(UpgradeSchema(raw.get(), failing).code, Code::kFailed);
  EXPECT_EQ(raw.Number("PRAGMA user_version"), kPageLibraryVersion);
  EXPECT_EQ(raw.Number("SELECT count(*) FROM pragma_table_info('pages') WHERE name = 'note'"), 0);

  ASSERT_TRUE(UpgradeSchema(raw.get(), steps).ok());
  EXPECT_EQ(raw.Number("PRAGMA user_version"), last);
  EXPECT_EQ(raw.Number("SELECT count(*) FROM pages WHERE note = ''"), 1);
  EXPECT_EQ(raw.Number("SELECT count(*) FROM sqlite_master WHERE name = 'tags'"), 1);
  // At its version nothing runs again; this program's own steps now refuse it.
  ASSERT_TRUE(UpgradeSchema(raw.get(), steps).ok());
  EXPECT_EQ(UpgradeSchema(raw.get(), PageLibrarySteps()).code, Code::kNewerVersion);

  // A new file goes through every step at once.
  RawDatabase fresh(dir_.path() / "fresh.sqlite");
  ASSERT_TRUE(UpgradeSchema(fresh.get(), steps).ok());
  EXPECT_EQ(fresh.Number("PRAGMA user_version"), last);
  EXPECT_EQ(fresh.Number("SELECT count(*) FROM sqlite_master WHERE name = 'tags'"), 1);
}

// A library of the first layout, as the first program that kept pages left
// it, is opened by this one: its pages stay and read with no path or
// thumbnail; new pages keep both.
TEST_F(PageLibraryTest, AFirstLayoutLibraryIsUpgradedWithItsPages) {
  {
    RawDatabase raw(File());
    const std::vector<SchemaStep> first(PageLibrarySteps().begin(), PageLibrarySteps().begin() + 1);
    ASSERT_TRUE(UpgradeSchema(raw.get(), first).ok());
    ASSERT_TRUE(raw.Run(
        "INSERT INTO pages VALUES (7, 100, 'old.png', 790, 800, 'ab', 'shop', "
        "'http://cdn.example.com', 0, 0, 2, 'equal', 0, '', 0, 0, 'html', 'original', 0);"
        "INSERT INTO objects VALUES (7, 0, 'old_1.png', 'Fh1', 10, 'image/png', 1, 0, 0, 790, "
        "400, 'http://cdn.example.com/old_1.png', 'line 1\r\n')"));
    ASSERT_EQ(raw.Number("PRAGMA user_version"), 1);
  }
  std::unique_ptr<PageLibrary> library = Open();
  ASSERT_TRUE(library);
  RawDatabase raw(File());
  EXPECT_EQ(raw.Number("PRAGMA user_version"), kPageLibraryVersion);
  PageRecord old;
  ASSERT_TRUE(library->ReadPage(7, &old).ok());
  EXPECT_EQ(old.pictureName, "old.png");
  EXPECT_EQ(old.objects.size(), 1u);
  EXPECT_EQ(old.picturePath, "");
  EXPECT_TRUE(old.thumbnail.empty());

  PageRecord page = Page("new.png", 200, {"new_1.png"});
  page.picturePath = "/home/店主/图片/new.png";
  page.thumbnail = {0x89, 'P', 'N', 'G', 0, 1, 2};
  const std::int64_t id = Add(*library, page);
  PageRecord read;
  ASSERT_TRUE(library->ReadPage(id, &read).ok());
  page.id = id;
  EXPECT_EQ(read, page);
  std::vector<std::uint8_t> thumbnail;
  ASSERT_TRUE(library->ReadThumbnail(id, &thumbnail).ok());
  EXPECT_EQ(thumbnail, page.thumbnail);
  ASSERT_TRUE(library->ReadThumbnail(7, &thumbnail).ok());
  EXPECT_TRUE(thumbnail.empty());
  EXPECT_EQ(library->ReadThumbnail(999, &thumbnail).code, Code::kNoSuchPage);
}

}  // namespace
}  // namespace tessellon
