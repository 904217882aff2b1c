#include "app/workspace/working_folder.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/temporary_folder.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;

// MinGW's std::filesystem cannot make symbolic links: the Windows build's tests
// skip the cases built on them.
#ifdef _WIN32
constexpr bool kCanLink = false;
#else
constexpr bool kCanLink = true;
#endif
constexpr char kNoLinks[] = "std::filesystem makes no symbolic links in this build";

TEST(IsSafeFolderPathTest, AcceptsOnlyAbsoluteFoldersBelowARoot) {
  struct Case {
    const char* path;
    bool refuseRoot;
    bool safe;
  } cases[] = {
      {"D:\\app\\temp\\", true, true},
      {"d:\\app\\temp\\", true, true},
      {"D:\\\\app\\\\\\\\temp\\", true, true},  // doubled separators collapse
      {"D:/app/temp/", true, true},
      {"D:\\", true, false},  // a bare drive root
      {"D:\\\\", true, false},
      {"D:\\", false, true},
      {"app\\temp\\", true, false},  // relative
      {"1:\\temp\\", true, false},   // no drive letter
      {"D:temp", true, false},
      {"", true, false},
      {"/opt/tessellon/temp/", true, true},
      {"//opt//tessellon//temp/", true, true},
      {"/", true, false},
      {"//", true, false},
      {"/", false, true},
      {"temp/", true, false},
      {"./temp/", true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsSafeFolderPath(c.path, c.refuseRoot), c.safe)
        << c.path << " refuseRoot=" << c.refuseRoot;
  }
}

void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

TEST(EmptyFolderTest, DeletesEverythingInsideButNothingALinkPointsTo) {
  if (!kCanLink) GTEST_SKIP() << kNoLinks;
  TemporaryFolder dir;
  fs::path outside = dir.path() / "outside";
  fs::create_directories(outside / "nested");
  WriteFile(outside / "keep.txt", "keep");
  WriteFile(outside / "nested" / "keep2.txt", "keep");

  fs::path temp = dir.path() / "temp";
  fs::create_directories(temp / "banner");
  WriteFile(temp / "banner.png", "x");
  WriteFile(temp / "banner" / "banner_1.png", "x");
  fs::create_directory_symlink(outside, temp / "link-to-outside");
  fs::create_symlink(outside / "keep.txt", temp / "banner" / "file-link");

  EmptyFolder(temp.string() + "/");

  EXPECT_TRUE(fs::is_directory(temp));
  EXPECT_TRUE(fs::is_empty(temp));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
  EXPECT_TRUE(fs::exists(outside / "nested" / "keep2.txt"));
}

TEST(EmptyFolderTest, FolderThatIsALinkIsReplacedNotFollowed) {
  if (!kCanLink) GTEST_SKIP() << kNoLinks;
  TemporaryFolder dir;
  fs::path outside = dir.path() / "outside";
  fs::create_directory(outside);
  WriteFile(outside / "keep.txt", "keep");
  fs::path temp = dir.path() / "temp";
  fs::create_directory_symlink(outside, temp);

  EmptyFolder(temp);

  EXPECT_FALSE(fs::is_symlink(temp));
  EXPECT_TRUE(fs::is_directory(temp));
  EXPECT_TRUE(fs::is_empty(temp));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
}

TEST(EmptyFolderTest, LeavesMissingFoldersFilesAndUnsafePathsAlone) {
  TemporaryFolder dir;
  fs::path missing = dir.path() / "missing";
  EmptyFolder(missing);
  EXPECT_FALSE(fs::exists(missing));

  fs::path file = dir.path() / "file";
  WriteFile(file, "data");
  EmptyFolder(file);
  EXPECT_TRUE(fs::is_regular_file(file));

  // A relative path is refused even when it names an existing folder.
  fs::path cwd = fs::current_path();
  fs::create_directories(dir.path() / "rel" / "inner");
  WriteFile(dir.path() / "rel" / "inner" / "f", "x");
  fs::current_path(dir.path());
  EmptyFolder("rel");
  fs::current_path(cwd);
  EXPECT_TRUE(fs::exists(dir.path() / "rel" / "inner" / "f"));
}

TEST(EnsureFolderPathTest, CreatesEveryMissingLevel) {
  TemporaryFolder dir;
  fs::path deep = dir.path() / "a" / "b" / "c";
  EXPECT_TRUE(EnsureFolderPath(deep));
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_TRUE(EnsureFolderPath(deep));  // existing is fine

  WriteFile(dir.path() / "file", "x");
  EXPECT_FALSE(EnsureFolderPath(dir.path() / "file" / "sub"));
}

// The system's reason comes back with a refusal, so that a name too long for
// the file system (255 bytes here) can be told from any other failure.
TEST(EnsureFolderPathTest, SaysWhyAFolderIsNotThere) {
  TemporaryFolder dir;
  WriteFile(dir.path() / "file", "x");
  std::error_code error = std::make_error_code(std::errc::io_error);
  EXPECT_TRUE(EnsureFolderPath(dir.path() / std::string(255, 'n'), error));
  EXPECT_FALSE(error);
  EXPECT_FALSE(EnsureFolderPath(dir.path() / std::string(256, 'n') / "inner", error));
#ifdef _WIN32
  // Windows reports such a name as a missing file.
  EXPECT_TRUE(error);
#else
  EXPECT_EQ(error, std::errc::filename_too_long);
#endif
  EXPECT_FALSE(EnsureFolderPath(dir.path() / "file", error));
  EXPECT_TRUE(error);
  EXPECT_NE(error, std::errc::filename_too_long);
}

}  // namespace
}  // namespace tessellon
