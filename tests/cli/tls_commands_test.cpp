// tessellon-cli against the storage emulator serving TLS: every service command
// works over HTTPS once --ca-file names the emulator's certificate, and without
// it (or with a certificate for another name) nothing is sent and the reason is
// printed.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <memory>

#include "cli/cli.h"
#include "platform/temporary_folder.h"
#include "tests/app/picture_files.h"
#include "tests/support/cli_runner.h"
#include "tests/support/emulator_process.h"
#include "tests/support/file_text.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/test_certificate.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;

using Outcome = testing::ProgramRun;

class TlsCommandsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    certificate_ = std::make_unique<testing::TestCertificate>();
    if (!certificate_->made()) return;
    const testing::EmulatorTls tls{certificate_->certFile(), certificate_->keyFile()};
    emulator_ = std::make_unique<testing::EmulatorProcess>(testing::EmulatorAccount(), &tls);
  }
  static void TearDownTestSuite() {
    emulator_.reset();
    certificate_.reset();
  }

  void SetUp() override {
    if (!certificate_->made()) GTEST_SKIP() << "openssl could not make a certificate";
    ASSERT_TRUE(emulator_->running());
    emulator_->ClearLog(true);
    const testing::EmulatorAccount& a = emulator_->account();
    std::ofstream(dir_.path() / "qnconfig.ini", std::ios::binary)
        << a.accessKey << "|" << a.secretKey << "|" << a.bucket << "|http://site";
    fs::create_directory(dir_.path() / "tmp");
    setenv("TMPDIR", (dir_.path() / "tmp").c_str(), 1);
  }
  void TearDown() override { unsetenv("TMPDIR"); }

  // Runs the command with every host at `host` (the TLS emulator by default)
  // and, unless `caFile` is empty, --ca-file caFile.
  Outcome Run(std::vector<std::string> args, const std::string& caFile,
              const std::string& host = "") {
    const std::string h = host.empty() ? emulator_->serviceHost() : host;
    std::vector<std::string> global = {"--upload-host", h, "--rs-host", h, "--rsf-host", h};
    if (!caFile.empty()) global.insert(global.end(), {"--ca-file", caFile});
    args.insert(args.begin(), global.begin(), global.end());
    return testing::RunCliInProcess(args, dir_.path());
  }

  std::string WriteFile(const std::string& name, const std::string& content) {
    const fs::path path = dir_.path() / name;
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }

  static std::unique_ptr<testing::TestCertificate> certificate_;
  static std::unique_ptr<testing::EmulatorProcess> emulator_;
  TemporaryFolder dir_;
};

std::unique_ptr<testing::TestCertificate> TlsCommandsTest::certificate_;
std::unique_ptr<testing::EmulatorProcess> TlsCommandsTest::emulator_;

// The emulator answers a service request that came without TLS with 400, so a
// command that succeeds here went over HTTPS.
TEST_F(TlsCommandsTest, UploadListDeleteAndPublishOverHttps) {
  const std::string ca = certificate_->certFile();
  Outcome run = Run({"upload", WriteFile("a.bin", "resumable"), "tls/a.bin"}, ca);
  ASSERT_EQ(run.status, kExitSuccess) << run.err << run.out;
  run = Run({"upload", "--form", WriteFile("b.bin", "form"), "tls/b.bin"}, ca);
  ASSERT_EQ(run.status, kExitSuccess) << run.err << run.out;

  run = Run({"list", "--prefix", "tls/"}, ca);
  ASSERT_EQ(run.status, kExitSuccess) << run.err;
  EXPECT_NE(run.out.find("\"key\":\"tls/a.bin\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"key\":\"tls/b.bin\""), std::string::npos) << run.out;

  run = Run({"delete", "tls/a.bin"}, ca);
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  std::string stored;
  EXPECT_FALSE(emulator_->Fetch("tls/a.bin", &stored));

  const fs::path picture =
      testing::WritePicture(dir_.path() / "long.png", testing::MakePng(640, 1200));
  run = Run({"publish", picture.string()}, ca);
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  EXPECT_TRUE(emulator_->Fetch("long_3.png", &stored));

  // The Host header names the host without the scheme.
  const std::string log = emulator_->Log();
  EXPECT_NE(log.find("[\"Host\",\"" + emulator_->hostPort() + "\"]"), std::string::npos);
  EXPECT_EQ(log.find("\"status\":400"), std::string::npos) << log;
}

// A certificate the program cannot vouch for: the handshake ends before a byte
// of the request goes out, the job fails with the reason, and nothing is stored.
TEST_F(TlsCommandsTest, UntrustedCertificateSendsNothing) {
  const fs::path picture =
      testing::WritePicture(dir_.path() / "long.png", testing::MakePng(640, 1200));
  testing::TestCertificate stranger;
  ASSERT_TRUE(stranger.made());
  for (const std::string& ca : {std::string(), stranger.certFile()}) {
    SCOPED_TRACE(ca.empty() ? "system certificates only" : "another certificate");
    Outcome run = Run({"publish", picture.string()}, ca);
    EXPECT_EQ(run.status, kExitFailure) << run.out;
    EXPECT_NE((run.out + run.err).find("证书无效"), std::string::npos) << run.out << run.err;
    EXPECT_EQ(emulator_->Log(), "[]");
  }

  // Trusted, but made out for another host name: refused as well.
  testing::TestCertificate otherName("DNS:storage.example");
  ASSERT_TRUE(otherName.made());
  const testing::EmulatorTls tls{otherName.certFile(), otherName.keyFile()};
  testing::EmulatorProcess misnamed(testing::EmulatorAccount(), &tls);
  ASSERT_TRUE(misnamed.running());
  Outcome run = Run({"upload", WriteFile("a.bin", "x"), "a.bin"}, otherName.certFile(),
                    misnamed.serviceHost());
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_NE(run.err.find("证书无效"), std::string::npos) << run.err;
  EXPECT_EQ(misnamed.Log(), "[]");
}

// A region answer that came over HTTPS but names plain-HTTP hosts is not
// followed: the default host stays, and config names the host it refused.
TEST_F(TlsCommandsTest, ARegionAnswerOverHttpsNeverMovesUploadsToPlainHttp) {
  const testing::EmulatorTls tls{certificate_->certFile(), certificate_->keyFile()};
  testing::EmulatorProcess lowering(testing::EmulatorAccount(), &tls,
                                    std::vector<std::string>{"--hosts-scheme", "http"});
  ASSERT_TRUE(lowering.running());
  const Outcome run = testing::RunCliInProcess(
      {"--uc-host", lowering.serviceHost(), "--ca-file", certificate_->certFile(), "config"},
      dir_.path());
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  EXPECT_NE(run.out.find("uploadHost: https://upload.qiniup.com (默认)\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("refusedHost: http://" + lowering.hostPort() + " "), std::string::npos)
      << run.out;
  EXPECT_FALSE(fs::exists(dir_.path() / "qnregions.json"));
}

TEST_F(TlsCommandsTest, UnusableCaFileIsAnError) {
  // The emulator's own certificate first, so that a file that passed the check
  // would let the command through.
  const std::string good = FileText(certificate_->certFile());
  const std::string cutOff = good + good.substr(0, good.size() / 2);
  const struct {
    std::string file;
    std::string message;
  } cases[] = {
      {(dir_.path() / "missing.pem").string(), "找不到证书文件"},
      {dir_.path().string(), "无法读取证书文件"},
      {WriteFile("key.pem", "-----BEGIN PRIVATE KEY-----\n"), "没有 PEM 格式的证书"},
      {WriteFile("cut.pem", cutOff), "中第 2 段 PEM 内容不完整或已损坏"},
  };
  for (const auto& c : cases) {
    Outcome run = Run({"list"}, c.file);
    EXPECT_EQ(run.status, kExitFailure) << c.file;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.file), std::string::npos) << run.err;
  }
  EXPECT_EQ(emulator_->Log(), "[]");
}

// A computer without the system's certificates (SSL_CERT_FILE stands for the
// system's bundle here): the reason names that, not the server; the user's own
// certificate still vouches for the host it was made for.
TEST_F(TlsCommandsTest, WithoutTheSystemsCertificatesTheCauseIsNamed) {
  testing::TestCertificate stranger;
  ASSERT_TRUE(stranger.made());
  testing::ScopedVariable noBundle("SSL_CERT_FILE", (dir_.path() / "no-bundle.crt").string());
  const struct {
    const char* label;
    std::string caFile;
    int status;
  } cases[] = {
      {"system certificates only", "", kExitFailure},
      {"a certificate for another host", stranger.certFile(), kExitFailure},
      {"the host's own certificate", certificate_->certFile(), kExitSuccess},
  };
  for (const auto& c : cases) {
    Outcome run = Run({"list"}, c.caFile);
    EXPECT_EQ(run.status, c.status) << c.label << run.err;
    const bool failed = c.status != kExitSuccess;
    EXPECT_EQ(run.err.find("系统没有根证书，无法验证服务器（请安装 ca-certificates）") !=
                  std::string::npos,
              failed)
        << c.label << run.err;
    EXPECT_EQ(run.err.find("证书无效"), std::string::npos) << c.label << run.err;
  }
}

}  // namespace
}  // namespace tessellon
