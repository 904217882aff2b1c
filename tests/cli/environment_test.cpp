// tessellon-cli takes the hosts and the certificate file from the environment
// when no option names them, and the options win: the real program as a child
// process, with the variables set for it alone.

#include <gtest/gtest.h>

#include <fstream>

#include "platform/temporary_folder.h"
#include "tests/support/cli_runner.h"
#include "tests/support/emulator_fixture.h"
#include "tests/support/test_certificate.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;

// A host where nothing listens: a request sent there fails.
constexpr char kDeadHost[] = "http://127.0.0.1:1";

class CliEnvironmentTest : public testing::EmulatorTest {
 protected:
  void SetUp() override {
    EmulatorTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WriteSettingsFile(dir_.path() / "qnconfig.ini", Site()));
    std::ofstream(dir_.path() / "note.txt") << "hello";
  }

  testing::ProgramRun Run(std::vector<std::string> args,
                          const std::vector<std::string>& environment) {
    args.insert(args.begin(), {"--config", (dir_.path() / "qnconfig.ini").string()});
    return testing::RunProgram(testing::BuiltProgram("tessellon-cli"), args, environment);
  }
  static std::vector<std::string> Hosts(const std::string& host) {
    return {"TESSELLON_UPLOAD_HOST=" + host, "TESSELLON_RS_HOST=" + host,
            "TESSELLON_RSF_HOST=" + host};
  }
  bool Stored(const std::string& key) {
    std::string content;
    return emulator_->Fetch(key, &content);
  }

  TemporaryFolder dir_;
};

TEST_F(CliEnvironmentTest, HostsComeFromTheEnvironmentWhenNoOptionNamesThem) {
  const std::vector<std::string> environment = Hosts(emulator_->serviceHost());
  const std::string file = (dir_.path() / "note.txt").string();
  testing::ProgramRun run = Run({"upload", file, "note.txt"}, environment);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Stored("note.txt"));

  run = Run({"list"}, environment);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("note.txt"), std::string::npos) << run.out;

  run = Run({"delete", "note.txt"}, environment);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(Stored("note.txt"));
}

TEST_F(CliEnvironmentTest, OptionsWinOverTheEnvironment) {
  const std::string h = emulator_->serviceHost();
  const std::string file = (dir_.path() / "note.txt").string();
  testing::ProgramRun run =
      Run({"--upload-host", h, "--rs-host", h, "--rsf-host", h, "upload", file, "note.txt"},
          Hosts(kDeadHost));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Stored("note.txt"));
  run = Run({"--upload-host", h, "--rs-host", h, "--rsf-host", h, "delete", "note.txt"},
            Hosts(kDeadHost));
  EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(CliEnvironmentTest, ACertificateFileFromTheEnvironmentIsCheckedAsTheOptionIs) {
  testing::TestCertificate certificate;
  ASSERT_TRUE(certificate.made());
  const std::string missing = (dir_.path() / "missing.pem").string();
  const std::string alsoMissing = (dir_.path() / "also-missing.pem").string();
  const std::vector<std::string> environment = {"TESSELLON_CA_FILE=" + missing};

  // Unusable in the environment: the program fails as with --ca-file, saying
  // where the name came from.
  testing::ProgramRun run = Run({"config"}, environment);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("找不到证书文件 " + missing), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("TESSELLON_CA_FILE"), std::string::npos) << run.err;
  EXPECT_TRUE(run.out.empty()) << run.out;

  // The option wins, usable or not.
  run = Run({"--ca-file", alsoMissing, "config"}, environment);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("找不到证书文件 " + alsoMissing), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("TESSELLON_CA_FILE"), std::string::npos) << run.err;
  run = Run({"--ca-file", certificate.certFile(), "config"}, environment);
  EXPECT_EQ(run.status, 0) << run.err;

  // A usable one lets the command run.
  run = Run({"config"}, {"TESSELLON_CA_FILE=" + certificate.certFile()});
  EXPECT_EQ(run.status, 0) << run.err;
}

}  // namespace
}  // namespace tessellon
