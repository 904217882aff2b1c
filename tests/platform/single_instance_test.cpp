#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/test_folders.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;

const std::string kProbe = testing::BuildFolder() + "/tests/platform/lock_probe";

// A lock probe running in its own process; its first line says what it got.
class Probe {
 public:
  Probe(const std::string& name, const fs::path& folder, bool hold) {
    int toChild[2];
    int fromChild[2];
    EXPECT_EQ(pipe(toChild), 0);
    EXPECT_EQ(pipe(fromChild), 0);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(toChild[0], STDIN_FILENO);
      dup2(fromChild[1], STDOUT_FILENO);
      close(toChild[1]);
      close(fromChild[0]);
      execl(kProbe.c_str(), kProbe.c_str(), name.c_str(), folder.c_str(), hold ? "hold" : "once",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    stdin_ = toChild[1];
    stdout_ = fdopen(fromChild[0], "r");
  }
  ~Probe() {
    if (stdin_ >= 0) close(stdin_);
    if (stdout_ != nullptr) fclose(stdout_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }

  std::string Answer() {
    char line[64] = {};
    if (fgets(line, sizeof line, stdout_) == nullptr) return "";
    std::string s(line);
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  void Release() {
    close(stdin_);
    stdin_ = -1;
  }
  void Kill() { kill(pid_, SIGKILL); }
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  FILE* stdout_ = nullptr;
};

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tessellon-lock-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_F(SingleInstanceTest, SecondProcessIsRefusedWhileFirstRuns) {
  Probe first("tessellon2.0", folder_, true);
  ASSERT_EQ(first.Answer(), "first");

  Probe second("tessellon2.0", folder_, false);
  EXPECT_EQ(second.Answer(), "second");
  EXPECT_EQ(second.Wait(), 0);

  // A lock of another name is independent.
  Probe other("another", folder_, false);
  EXPECT_EQ(other.Answer(), "first");

  first.Release();
  first.Wait();
  Probe after("tessellon2.0", folder_, false);
  EXPECT_EQ(after.Answer(), "first");
}

TEST_F(SingleInstanceTest, KilledFirstCopyLeavesNoStaleLock) {
  Probe first("tessellon2.0", folder_, true);
  ASSERT_EQ(first.Answer(), "first");
  first.Kill();
  first.Wait();

  Probe next("tessellon2.0", folder_, false);
  EXPECT_EQ(next.Answer(), "first");
}

TEST_F(SingleInstanceTest, UnusableFolderCountsAsFirst) {
  SingleInstanceLock lock("tessellon2.0", folder_ / "missing" / "deeper");
  EXPECT_TRUE(lock.IsFirstInstance());
}

}  // namespace
}  // namespace tessellon
