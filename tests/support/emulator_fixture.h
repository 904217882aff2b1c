// The test fixture of every suite that runs against the storage emulator: one
// emulator (see emulator_process.h) started for the suite and stopped after it,
// and every test begun on an empty one (no object, no log, no planned failure).
// Derive a suite's fixture from EmulatorTest; a SetUp of its own calls
// EmulatorTest::SetUp() first and returns when HasFatalFailure().

#ifndef TESSELLON_TESTS_SUPPORT_EMULATOR_FIXTURE_H_
#define TESSELLON_TESTS_SUPPORT_EMULATOR_FIXTURE_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "storage/qiniu_client.h"
#include "tests/support/emulator_process.h"

namespace tessellon::testing {

class EmulatorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { emulator_ = std::make_unique<EmulatorProcess>(); }
  static void TearDownTestSuite() { emulator_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(emulator_->running());
    emulator_->ClearLog(true);
  }

  // "http://127.0.0.1:N": the emulator also serves the bucket's site.
  static std::string Site() { return "http://" + emulator_->hostPort(); }

  // Gives `client` the emulator's account, and the emulator (written with
  // "http://", so reached over plain HTTP) as its upload and management hosts.
  static void PointAtEmulator(QiniuClient& client) {
    const EmulatorAccount& a = emulator_->account();
    client.SetAccount(a.accessKey, a.secretKey, a.bucket, emulator_->serviceHost());
    client.SetManagementHosts(emulator_->serviceHost(), emulator_->serviceHost());
  }

  // Writes the settings file `file` with the emulator's account and `site`; false
  // when it cannot be written.
  static bool WriteSettingsFile(const std::filesystem::path& file, const std::string& site) {
    const EmulatorAccount& a = emulator_->account();
    std::ofstream stream(file, std::ios::binary);
    stream << a.accessKey << "|" << a.secretKey << "|" << a.bucket << "|" << site;
    return static_cast<bool>(stream.flush());
  }

  static std::unique_ptr<EmulatorProcess> emulator_;
};

inline std::unique_ptr<EmulatorProcess> EmulatorTest::emulator_;

}  // namespace tessellon::testing

#endif  // TESSELLON_TESTS_SUPPORT_EMULATOR_FIXTURE_H_
