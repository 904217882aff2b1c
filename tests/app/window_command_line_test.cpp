// The window program's own command line: --version and --help print and end
// before the single-instance guard and any window; a picture named while a
// copy runs goes to that copy.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/temporary_folder.h"
#include "tessellon_version.h"
#include "tests/app/picture_files.h"
#include "tests/support/cli_runner.h"

extern char** environ;

namespace tessellon {
namespace {

TEST(WindowCommandLineTest, VersionAndHelpPrintAndEnd) {
  const std::filesystem::path program = testing::BuiltProgram("tessellon");
  const std::string version = "tessellon " TESSELLON_VERSION "\n";
  const std::vector<std::string> offscreen = {"QT_QPA_PLATFORM=offscreen"};

  testing::ProgramRun run = testing::RunProgram(program, {"--version"}, offscreen);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, version);

  run = testing::RunProgram(program, {"--help"}, offscreen);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("--version"), std::string::npos) << run.out;
  // A picture may be named, as a file manager's "Open with" does.
  EXPECT_NE(run.out.find("[options] [PICTURE...]"), std::string::npos) << run.out;

  // No display is needed to answer.
  run = testing::RunProgram(program, {"--version"}, {"QT_QPA_PLATFORM=xcb", "DISPLAY=:none"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, version);

  run = testing::RunProgram(program, {"--no-such-option"}, offscreen);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("no-such-option"), std::string::npos) << run.err;
}

// Waits up to `seconds` for `path` to exist.
bool AppearsWithin(const std::filesystem::path& path, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

TEST(WindowCommandLineTest, APictureOpenedWhileACopyRunsGoesToThatCopy) {
  namespace fs = std::filesystem;
  TemporaryFolder dir;
  // The program keeps its settings and working folder beside itself, so it
  // runs from a folder of the test's own, as do its lock and socket.
  const fs::path program = dir.path() / "tessellon";
  fs::copy_file(testing::BuiltProgram("tessellon"), program);
  fs::create_directory(dir.path() / "run");
  fs::permissions(dir.path() / "run", fs::perms::owner_all);
  const std::vector<std::string> environment = {
      "QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + (dir.path() / "run").string(),
      "XDG_CONFIG_HOME=" + (dir.path() / "config").string()};
  std::vector<char*> childEnvironment;
  std::vector<std::string> all = environment;
  for (char** entry = environ; *entry != nullptr; ++entry) all.emplace_back(*entry);
  for (std::string& entry : all) childEnvironment.push_back(entry.data());
  childEnvironment.push_back(nullptr);

  std::string path = program.string();
  char* args[] = {path.data(), nullptr};
  pid_t first = -1;
  ASSERT_EQ(posix_spawn(&first, path.c_str(), nullptr, nullptr, args, childEnvironment.data()), 0);
  const bool listening = AppearsWithin(dir.path() / "run" / "tessellon2.0.socket", 30);
  // A picture the first copy takes empties its working folder, as a drop does.
  const fs::path marker = dir.path() / "temp" / "marker";
  std::ofstream(marker) << "x";
  const fs::path picture =
      testing::WritePicture(dir.path() / "长图.png", testing::MakePng(64, 1200));

  testing::ProgramRun second;
  if (listening) {
    // A notice would wait for a click that never comes: the run is ended then.
    second = testing::RunProgram(program, {picture.string()}, environment,
                                 testing::SignalPlan{SIGKILL, "", 15000});
  }
  bool taken = false;
  for (int i = 0; i < 100 && !taken; ++i) {
    taken = !fs::exists(marker);
    if (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(first, SIGTERM);
  int status = 0;
  ::waitpid(first, &status, 0);

  ASSERT_TRUE(listening);
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.secondsAfterSignal, -1);  // it ended by itself
  EXPECT_TRUE(taken);
}

}  // namespace
}  // namespace tessellon
