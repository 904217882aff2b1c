// tessellon-cli and the bucket's region, against an emulator whose test
// bucket lives in region z2: --uc-host names the query host, config says
// which upload host is in use and where it came from, and publish stores
// every strip at the region's host on the first try.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <memory>

#include "cli/cli.h"
#include "platform/temporary_folder.h"
#include "storage/region_cache.h"
#include "tests/app/picture_files.h"
#include "tests/storage/emulator_log.h"
#include "tests/support/cli_runner.h"
#include "tests/support/emulator_process.h"
#include "tests/support/server_process.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;
using testing::EmulatorProcess;
using testing::ProgramRun;

class RegionCommandsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    emulator_ = std::make_unique<EmulatorProcess>(
        testing::EmulatorAccount(), nullptr,
        std::vector<std::string>{"--region", "z2", "--bucket-region", "test-bucket=z2"});
  }
  static void TearDownTestSuite() { emulator_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(emulator_->running());
    emulator_->ClearLog(true);
    const testing::EmulatorAccount& a = emulator_->account();
    // The program folder's own settings file: the cache goes beside it.
    std::ofstream(dir_.path() / "qnconfig.ini", std::ios::binary)
        << a.accessKey << "|" << a.secretKey << "|" << a.bucket << "|" << emulator_->serviceHost();
    fs::create_directory(dir_.path() / "tmp");
    setenv("TMPDIR", (dir_.path() / "tmp").c_str(), 1);
  }
  void TearDown() override { unsetenv("TMPDIR"); }

  ProgramRun Run(std::vector<std::string> args) {
    return testing::RunCliInProcess(args, dir_.path());
  }
  static std::vector<testing::LoggedRequest> Logged(const std::string& kind) {
    return testing::OfKind(testing::ParseLog(emulator_->Log()), kind);
  }

  static std::unique_ptr<EmulatorProcess> emulator_;
  TemporaryFolder dir_;
};

std::unique_ptr<EmulatorProcess> RegionCommandsTest::emulator_;

TEST_F(RegionCommandsTest, ConfigSaysWhereTheUploadHostCameFrom) {
  const std::string uc = emulator_->serviceHost();
  const std::string z2 = "http://" + emulator_->RegionHostPort("z2");
  const std::string nowhere = "http://127.0.0.1:" + std::to_string(testing::UnusedPort());
  struct Case {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      // Nobody answers the query: the default host; nothing is kept.
      {{"--uc-host", nowhere, "config"}, "uploadHost: https://upload.qiniup.com (默认)\n"},
      {{"--uc-host", uc, "config"}, "uploadHost: " + z2 + " (查询)\nregion: z2\n"},
      // The answer was kept: the query host is not needed now.
      {{"--uc-host", nowhere, "config"}, "uploadHost: " + z2 + " (缓存)\nregion: z2\n"},
      {{"--upload-host", "up.example", "--uc-host", uc, "config"},
       "uploadHost: up.example (指定)\n"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Run(c.args);
    EXPECT_EQ(run.status, kExitSuccess) << run.err;
    const std::size_t at = run.out.find("uploadHost: ");
    ASSERT_NE(at, std::string::npos) << run.out;
    EXPECT_EQ(run.out.substr(at), c.line);
  }
  EXPECT_EQ(Logged("query").size(), 1u);
  EXPECT_TRUE(fs::exists(dir_.path() / kRegionCacheFileName));

  // The query host may come from the environment too; the option wins.
  fs::remove(dir_.path() / kRegionCacheFileName);
  setenv("TESSELLON_UC_HOST", uc.c_str(), 1);
  ProgramRun run = Run({"--uc-host", nowhere, "config"});
  EXPECT_NE(run.out.find("(默认)"), std::string::npos) << run.out;
  run = Run({"config"});
  unsetenv("TESSELLON_UC_HOST");
  EXPECT_NE(run.out.find("uploadHost: " + z2 + " (查询)"), std::string::npos) << run.out;
}

TEST_F(RegionCommandsTest, PublishToARegionStoresEveryStripOnTheFirstTry) {
  const fs::path picture =
      testing::WritePicture(dir_.path() / "banner.png", testing::MakePng(640, 1200));
  const ProgramRun run = Run({"--uc-host", emulator_->serviceHost(), "publish", picture.string()});
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  EXPECT_NE(run.out.find("banner_3.png"), std::string::npos) << run.out;

  const std::vector<testing::LoggedRequest> all = testing::ParseLog(emulator_->Log());
  int uploads = 0;
  for (const testing::LoggedRequest& r : all) {
    if (r.kind == "query" || r.kind == "stat") continue;
    ++uploads;
    EXPECT_EQ(r.status, 200) << r.kind << " " << r.path;
    EXPECT_EQ(r.Header("Host"), emulator_->RegionHostPort("z2")) << r.kind;
  }
  EXPECT_EQ(testing::OfKind(all, "form").size(), 3u);  // one form for each of three strips
  EXPECT_GE(uploads, 3);
  EXPECT_EQ(testing::OfKind(all, "query").size(), 1u);  // once for the job
  std::string stored;
  EXPECT_TRUE(emulator_->Fetch("banner_3.png", &stored));
}

// Sent to z0 by --upload-host, upload is told to use z2 and stores the file
// there; the next command without --upload-host finds z2 in the cache.
TEST_F(RegionCommandsTest, UploadFollowsAnIncorrectRegionAnswer) {
  std::ofstream(dir_.path() / "file.txt", std::ios::binary) << "region text";
  const std::string nowhere = "http://127.0.0.1:" + std::to_string(testing::UnusedPort());
  ProgramRun run = Run({"--upload-host", emulator_->serviceHost(), "--uc-host", nowhere, "upload",
                        (dir_.path() / "file.txt").string(), "file.txt"});
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  const std::vector<testing::LoggedRequest> blocks = Logged("mkblk");
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].status, 400);
  EXPECT_EQ(blocks[1].status, 200);

  run = Run({"--uc-host", nowhere, "config"});
  EXPECT_NE(run.out.find("uploadHost: http://" + emulator_->RegionHostPort("z2") + " (缓存)"),
            std::string::npos)
      << run.out;
}

}  // namespace
}  // namespace tessellon
