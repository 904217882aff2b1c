// The window program's own command line: --version and --help print and end
// before the single-instance guard and any window.

#include <gtest/gtest.h>

#include "tessellon_version.h"
#include "tests/support/cli_runner.h"

namespace tessellon {
namespace {

TEST(WindowCommandLineTest, VersionAndHelpPrintAndEnd) {
  const std::filesystem::path program = testing::BuiltProgram("tessellon");
  const std::vector<std::string> offscreen = {"QT_QPA_PLATFORM=offscreen"};

  testing::ProgramRun run = testing::RunProgram(program, {"--version"}, offscreen);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, std::string("tessellon ") + TESSELLON_VERSION + "\n");

  run = testing::RunProgram(program, {"--help"}, offscreen);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("--version"), std::string::npos) << run.out;
  // A picture may be named, as a file manager's "Open with" does.
  EXPECT_NE(run.out.find("[options] [PICTURE]"), std::string::npos) << run.out;

  // No display is needed to answer.
  run = testing::RunProgram(program, {"--version"}, {"QT_QPA_PLATFORM=xcb", "DISPLAY=:none"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, std::string("tessellon ") + TESSELLON_VERSION + "\n");

  run = testing::RunProgram(program, {"--no-such-option"}, offscreen);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("no-such-option"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace tessellon
