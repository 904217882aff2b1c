// A storage client pointed at one emulator shared by a test suite, a temporary
// folder per test, and small helpers for files and texts.

#ifndef TESSELLON_TESTS_STORAGE_STORAGE_FIXTURE_H_
#define TESSELLON_TESTS_STORAGE_STORAGE_FIXTURE_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "codec/encoding.h"
#include "storage/qiniu_client.h"
#include "tests/storage/emulator_log.h"
#include "tests/support/emulator_fixture.h"

namespace tessellon::testing {

// `size` bytes that differ from block to block, so a block sent twice or out of
// order shows in the stored object.
inline Bytes PatternBytes(std::int64_t size, std::uint32_t seed = 1) {
  Bytes bytes(static_cast<std::size_t>(size));
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return bytes;
}

// A UTF-8 literal as code page 936 Text.
inline Text Cp936(const std::string& utf8) { return Utf8ToAnsi(utf8); }

using HeaderLines = std::vector<std::pair<std::string, std::string>>;

// A request's own header lines followed by the defaults every request of the
// client gets completed with.
inline HeaderLines WithDefaultHeaders(HeaderLines own, const std::string& url) {
  own.emplace_back("Accept", "*/*");
  own.emplace_back("Referer", url);
  own.emplace_back("Accept-Language", "zh-cn");
  own.emplace_back("User-Agent", "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
  return own;
}

// The retry pause factor of the tests' clients: pauses of about 5, 10 and 20 ms.
inline constexpr double kShortPauses = 0.01;

class StorageTest : public EmulatorTest {
 protected:
  void SetUp() override {
    EmulatorTest::SetUp();
    if (HasFatalFailure()) return;
    PointAtEmulator(client_);
    // Pauses of milliseconds before retries, so that a fault costs the tests
    // nothing but the requests themselves.
    ConnectionOptions options;
    options.retryPauseScale = kShortPauses;
    client_.SetConnectionOptions(options);
    folder_ = std::filesystem::temp_directory_path() /
              ("tessellon_storage_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Writes `bytes` to `name` (UTF-8) in the test's folder and returns its path as
  // code page 936 Text.
  Text WriteFile(const std::string& name, const Bytes& bytes) {
    std::ofstream(folder_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return Cp936((folder_ / name).string());
  }

  std::vector<LoggedRequest> Log() const { return ParseLog(emulator_->Log()); }

  QiniuClient client_;
  std::filesystem::path folder_;
};

}  // namespace tessellon::testing

#endif  // TESSELLON_TESTS_STORAGE_STORAGE_FIXTURE_H_
