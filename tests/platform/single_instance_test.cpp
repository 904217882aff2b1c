#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/scoped_variable.h"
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

// The runtime folder is one nobody else can write into: $XDG_RUNTIME_DIR only
// when it is private, else "tessellon-UID" in the temporary folder, made 0700,
// and never one another user made first, opened up or put as a link.
TEST_F(SingleInstanceTest, TheRuntimeFolderIsTheUsersAlone) {
  testing::ScopedVariable temp("TMPDIR", folder_.string());
  const fs::path own = folder_ / ("tessellon-" + std::to_string(geteuid()));
  const fs::path runtime = folder_ / "runtime";
  fs::create_directory(runtime);
  chmod(runtime.c_str(), 0700);
  {
    testing::ScopedVariable xdg("XDG_RUNTIME_DIR", runtime.string());
    EXPECT_EQ(SingleInstanceLock::RuntimeFolder(), runtime);
    chmod(runtime.c_str(), 0755);  // others may look in: not private
    EXPECT_EQ(SingleInstanceLock::RuntimeFolder(), own);
  }
  testing::ScopedVariable xdg("XDG_RUNTIME_DIR", std::nullopt);
  EXPECT_EQ(SingleInstanceLock::RuntimeFolder(), own);
  struct stat made {};
  ASSERT_EQ(lstat(own.c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 0777, 0700u);

  chmod(own.c_str(), 0777);
  EXPECT_EQ(SingleInstanceLock::RuntimeFolder(), fs::path());
  fs::remove(own);
  fs::create_directory_symlink(runtime, own);
  EXPECT_EQ(SingleInstanceLock::RuntimeFolder(), fs::path());
  fs::remove(own);
  if (geteuid() == 0) {  // only root can give a folder to another user
    fs::create_directory(own);
    chmod(own.c_str(), 0700);
    ASSERT_EQ(chown(own.c_str(), 65534, 65534), 0);
    EXPECT_EQ(SingleInstanceLock::RuntimeFolder(), fs::path());
  }
}

// A lock held through a link, or in a file of another user's, does not keep
// this user's copy out.
TEST_F(SingleInstanceTest, ALockThatIsALinkOrAnotherUsersCountsAsFirst) {
  const fs::path elsewhere = folder_ / "elsewhere";
  fs::create_directory(elsewhere);
  Probe held("target", elsewhere, true);
  ASSERT_EQ(held.Answer(), "first");
  fs::create_symlink(elsewhere / "target.lock", folder_ / "tessellon2.0.lock");
  EXPECT_TRUE(SingleInstanceLock("tessellon2.0", folder_).IsFirstInstance());

  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  ASSERT_EQ(chown((elsewhere / "target.lock").c_str(), 65534, 65534), 0);
  EXPECT_TRUE(SingleInstanceLock("target", elsewhere).IsFirstInstance());
}

// The hand-over's check of the program at the other end of its socket.
TEST_F(SingleInstanceTest, SocketPeersOfThisUserAreKnownFromOthers) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  EXPECT_TRUE(SocketPeerIsThisUser(pair[0]));
  close(pair[0]);
  close(pair[1]);
  EXPECT_FALSE(SocketPeerIsThisUser(-1));

  if (geteuid() != 0) GTEST_SKIP() << "only root can run a peer as another user";
  // An abstract socket, which a process of any user can reach.
  const int server = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = "tessellon-peer-test-" + std::to_string(getpid());
  std::copy(name.begin(), name.end(), address.sun_path + 1);
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(listen(server, 1), 0);
  const pid_t child = fork();
  if (child == 0) {
    const int peer = socket(AF_UNIX, SOCK_STREAM, 0);
    if (setuid(65534) != 0) _exit(2);
    if (connect(peer, reinterpret_cast<sockaddr*>(&address), length) != 0) _exit(3);
    char byte;
    (void)read(peer, &byte, 1);  // until the test has looked
    _exit(0);
  }
  const int accepted = accept(server, nullptr, nullptr);
  ASSERT_GE(accepted, 0);
  EXPECT_FALSE(SocketPeerIsThisUser(accepted));
  close(accepted);
  close(server);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace tessellon
