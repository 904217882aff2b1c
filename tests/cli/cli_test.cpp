#include "cli/cli.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "tests/app/temp_dir.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome RunWith(const std::vector<std::string>& args, const fs::path& programFolder) {
  std::ostringstream out, err;
  int status = RunCli(args, programFolder, out, err);
  return {status, out.str(), err.str()};
}

TEST(CliTest, ConfigPrintsTheAccountWithTheSecretMasked) {
  TempDir dir;
  fs::path file = dir.path() / "other.ini";
  // "中文" in code page 936 as the bucket: printed back in UTF-8.
  ASSERT_TRUE(SaveSettingsFile(file, {"AK", "very-secret", "\xD6\xD0\xCE\xC4", "http://s"}));

  Outcome run = RunWith({"--config", file.string(), "config"}, dir.path());
  EXPECT_EQ(run.status, kExitSuccess);
  EXPECT_EQ(run.out,
            "accessKey: AK\nsecretKey: ********\nbucket: 中文\nsite: http://s\nsettingsFile: " +
                file.string() + "\n");
  EXPECT_EQ(run.out.find("very-secret"), std::string::npos);
}

TEST(CliTest, ConfigReadsTheProgramFoldersFileByDefault) {
  TempDir dir;
  ASSERT_TRUE(SaveSettingsFile(dir.path() / "qnconfig.ini", {"AK", "", "b", ""}));
  Outcome run = RunWith({"config"}, dir.path());
  EXPECT_EQ(run.status, kExitSuccess);
  EXPECT_NE(run.out.find("accessKey: AK\nsecretKey: \n"), std::string::npos);
  EXPECT_NE(run.out.find((dir.path() / "qnconfig.ini").string()), std::string::npos);

  TempDir empty;
  run = RunWith({"config"}, empty.path());
  EXPECT_EQ(run.status, kExitSuccess);
  EXPECT_NE(run.out.find("(文件不存在)"), std::string::npos);
}

TEST(CliTest, UsageErrorsExitWithTwoAndFailuresWithOne) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* errContains;
  } cases[] = {
      {{}, kExitUsage, "缺少 COMMAND"},
      {{"no-such-command"}, kExitUsage, "未知命令"},
      {{"--bogus", "config"}, kExitUsage, "未知选项"},
      {{"--config"}, kExitUsage, "--config"},
      {{"config", "extra"}, kExitUsage, "config"},
      {{"--config", (dir.path() / "missing.ini").string(), "config"}, kExitFailure,
       "找不到设置文件"},
  };
  for (const Case& c : cases) {
    Outcome run = RunWith(c.args, dir.path());
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.errContains), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

TEST(CliTest, HelpListsEveryCommand) {
  TempDir dir;
  Outcome run = RunWith({"--help"}, dir.path());
  EXPECT_EQ(run.status, kExitSuccess);
  for (const CliCommand& command : CliCommands()) {
    EXPECT_NE(run.out.find(std::string("  ") + command.name + " "), std::string::npos)
        << command.name;
  }
}

TEST(CliTest, RealProcessWritesUtf8AndExitStatus) {
  TempDir dir;
  fs::path file = dir.path() / "s.ini";
  ASSERT_TRUE(SaveSettingsFile(file, {"AK", "SK", "\xD6\xD0\xCE\xC4", "site"}));
  std::string command =
      std::string(TESSELLON_BINARY_DIR "/tessellon-cli --config '") + file.string() + "' config";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[256];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  int status = pclose(pipe);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(out.find("bucket: 中文\n"), std::string::npos) << out;

  status = std::system(TESSELLON_BINARY_DIR "/tessellon-cli nothing 2>/dev/null");
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
}  // namespace tessellon
