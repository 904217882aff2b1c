// tessellon-cli stopped by SIGINT or SIGTERM while the service does not answer:
// the real program as a child process, against an emulator that holds an answer
// far longer than any test runs.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include "platform/temporary_folder.h"
#include "tests/app/picture_files.h"
#include "tests/support/cli_runner.h"
#include "tests/support/emulator_fixture.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;

// The answer to the `nth` request of a kind, held far longer than any test runs.
constexpr char kHeld[] = R"({"kind":"%s","nth":%d,"action":"delay","seconds":120})";

struct StopCase {
  int signal;
  int status;
};
constexpr StopCase kStopCases[] = {{SIGINT, 130}, {SIGTERM, 143}};

class CliStopTest : public testing::EmulatorTest {
 protected:
  void SetUp() override {
    EmulatorTest::SetUp();
    if (HasFatalFailure()) return;
    site_ = Site();
    ASSERT_TRUE(WriteSettingsFile(dir_.path() / "qnconfig.ini", site_));
    // The program's temporary folders go below one of the test's own.
    fs::create_directory(dir_.path() / "tmp");
    setenv("TMPDIR", (dir_.path() / "tmp").c_str(), 1);
  }
  void TearDown() override { unsetenv("TMPDIR"); }

  // Holds the answer to the `nth` request of `kind` ("mkblk", "form") from now
  // on.
  void Hold(const char* kind, int nth) {
    char plan[100];
    snprintf(plan, sizeof plan, kHeld, kind, nth);
    ASSERT_TRUE(emulator_->PlanFailure(plan));
  }
  testing::ProgramRun Run(std::vector<std::string> args, const testing::SignalPlan& plan) {
    args.insert(args.begin(), {"--config", (dir_.path() / "qnconfig.ini").string(), "--upload-host",
                               emulator_->serviceHost(), "--rs-host", emulator_->serviceHost()});
    return testing::RunProgram(testing::BuiltProgram("tessellon-cli"), args, {}, plan);
  }
  std::string Picture(const std::string& name, int width, int height) {
    return testing::WritePicture(dir_.path() / name, testing::MakePng(width, height)).string();
  }
  bool Stored(const std::string& key) {
    std::string content;
    return emulator_->Fetch(key, &content);
  }

  TemporaryFolder dir_;
  std::string site_;
};

TEST_F(CliStopTest, PublishStopsPrintsWhatWasStoredAndRemovesItsFolder) {
  for (const StopCase& c : kStopCases) {
    emulator_->ClearLog(true);
    Hold("form", 2);
    // Sent once the first strip's line is out, with time for the second strip's
    // request to reach the held answer.
    const testing::SignalPlan plan{c.signal, "banner_1.png", 300};
    // One strip at a time, so that the held request is the second strip's.
    testing::ProgramRun run =
        Run({"publish", "--jobs", "1", Picture("banner.png", 640, 1200)}, plan);

    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_GE(run.secondsAfterSignal, 0) << c.signal;
    EXPECT_LT(run.secondsAfterSignal, 5) << c.signal;
    // The first strip's line as a publish prints it, then the stop's line.
    const std::size_t lineEnd = run.out.find('\n');
    EXPECT_EQ(run.out.rfind("<img src=\"" + site_ + "/banner_1.png\" width=\"700\" ", 0), 0u)
        << run.out;
    EXPECT_EQ(run.out.substr(lineEnd == std::string::npos ? 0 : lineEnd + 1),
              "*已取消，以下图片没有上传：banner_2.png、banner_3.png\n")
        << run.out;
    EXPECT_NE(run.err.find("已取消"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_empty(dir_.path() / "tmp")) << c.signal;
    EXPECT_TRUE(Stored("banner_1.png"));
    EXPECT_FALSE(Stored("banner_2.png"));
  }
}

// A stop that comes while a strip's form is on the wire, after the service
// stored it, reports that strip stored: one short stat settles it.
TEST_F(CliStopTest, AStripStoredWhileTheStopCameIsReportedStored) {
  emulator_->ClearLog(true);
  ASSERT_TRUE(emulator_->PlanFailure(R"({"kind":"form","nth":2,"action":"late","seconds":120})"));
  const testing::SignalPlan plan{SIGINT, "banner_1.png", 300};
  testing::ProgramRun run =
      Run({"publish", "--jobs", "1", "--links", "url", Picture("banner.png", 640, 1200)}, plan);
  EXPECT_EQ(run.status, 130) << run.err;
  EXPECT_LT(run.secondsAfterSignal, 5);
  EXPECT_EQ(run.out, site_ + "/banner_1.png\n" + site_ +
                         "/banner_2.png\n*已取消，以下图片没有上传：banner_3.png\n")
      << run.out;
  EXPECT_TRUE(Stored("banner_2.png"));
  EXPECT_FALSE(Stored("banner_3.png"));
}

TEST_F(CliStopTest, UploadStopsToo) {
  const fs::path file = Picture("whole.png", 64, 64);
  for (const StopCase& c : kStopCases) {
    emulator_->ClearLog(true);
    Hold("mkblk", 1);
    const testing::SignalPlan plan{c.signal, "", 500};
    testing::ProgramRun run = Run({"upload", file.string(), "whole.png"}, plan);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_LT(run.secondsAfterSignal, 5) << c.signal;
    EXPECT_NE(run.err.find("已取消"), std::string::npos) << run.err;
    EXPECT_FALSE(Stored("whole.png"));
  }
  // A form upload alike.
  for (const StopCase& c : kStopCases) {
    emulator_->ClearLog(true);
    Hold("form", 1);
    const testing::SignalPlan plan{c.signal, "", 500};
    testing::ProgramRun run = Run({"upload", "--form", file.string(), "whole.png"}, plan);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_LT(run.secondsAfterSignal, 5) << c.signal;
    EXPECT_NE(run.err.find("已取消"), std::string::npos) << run.err;
    EXPECT_FALSE(Stored("whole.png"));
  }
}

}  // namespace
}  // namespace tessellon
