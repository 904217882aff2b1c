#include "app/config/app_paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/temporary_folder.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;

TEST(AppPathsTest, WritableProgramFolderKeepsEverythingBesideTheProgram) {
  TemporaryFolder dir;
  AppPaths paths = ResolveAppPaths(dir.path());
  EXPECT_EQ(paths.settingsFile, dir.path() / "qnconfig.ini");
  EXPECT_EQ(paths.workingFolder, dir.path() / "temp");
}

TEST(AppPathsTest, UnwritableProgramFolderUsesTheUserFolders) {
  TemporaryFolder dir;
  setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (dir.path() / "cache").c_str(), 1);
  // A program folder that cannot take a file (here: one that is not a folder).
  AppPaths paths = ResolveAppPaths(dir.path() / "no-such-folder");
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_CACHE_HOME");
  EXPECT_EQ(paths.settingsFile, dir.path() / "config" / "tessellon" / "qnconfig.ini");
  EXPECT_EQ(paths.workingFolder, dir.path() / "cache" / "tessellon" / "temp");
  EXPECT_TRUE(fs::is_directory(dir.path() / "config" / "tessellon"));
}

}  // namespace
}  // namespace tessellon
