// upload, delete, list and access-token of tessellon-cli against the storage
// emulator: exit 0 only when the service did what was asked.

#include <gtest/gtest.h>

#include <fstream>

#include "cli/cli.h"
#include "platform/temporary_folder.h"
#include "tests/support/cli_runner.h"
#include "tests/support/emulator_fixture.h"

namespace tessellon {
namespace {

using Outcome = testing::ProgramRun;

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t x = 12345;
  for (char& c : bytes) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

class StorageCommandsTest : public testing::EmulatorTest {
 protected:
  void SetUp() override {
    EmulatorTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WriteSettingsFile(dir_.path() / "qnconfig.ini", "http://site/"));
  }

  Outcome Run(std::vector<std::string> args, bool terminal = false, const std::string& host = "") {
    const std::string h = host.empty() ? emulator_->serviceHost() : host;
    args.insert(args.begin(), {"--upload-host", h, "--rs-host", h, "--rsf-host", h});
    return testing::RunCliInProcess(args, dir_.path(), terminal);
  }

  std::string WriteFile(const std::string& name, const std::string& content) {
    const std::filesystem::path path = dir_.path() / name;
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }

  TemporaryFolder dir_;
};

TEST_F(StorageCommandsTest, UploadStoresTenMebibytesByteForByte) {
  const std::string content = Pattern(10 * 1024 * 1024);
  const std::string file = WriteFile("长图.png", content);
  Outcome run = Run({"upload", file, "长图/整张.png"}, true);
  ASSERT_EQ(run.status, kExitSuccess) << run.err << run.out;
  EXPECT_EQ(run.out.substr(0, 27), "{\"name\":\"长图/整张.png\"");
  EXPECT_NE(run.err.find("\r上传中 40%\r上传中 80%\r上传中 100%\n"), std::string::npos) << run.err;
  std::string stored;
  ASSERT_TRUE(emulator_->Fetch("长图/整张.png", &stored));
  EXPECT_TRUE(stored == content);

  // Not on a terminal: no progress.
  run = Run({"upload", WriteFile("b.bin", "bee"), "b.bin"});
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  EXPECT_EQ(run.err, "");
}

TEST_F(StorageCommandsTest, FormUpload) {
  const std::string content = Pattern(300000);
  // On a terminal the percentage is drawn as the form's bytes go out.
  Outcome run = Run({"upload", "--form", WriteFile("f.bin", content), "表单/f.bin"}, true);
  ASSERT_EQ(run.status, kExitSuccess) << run.err << run.out;
  EXPECT_NE(run.out.find("\"name\":\"表单/f.bin\""), std::string::npos) << run.out;
  EXPECT_TRUE(run.err.starts_with("\r上传中 ")) << run.err;
  EXPECT_TRUE(run.err.ends_with("\r上传中 100%\n")) << run.err;
  std::string stored;
  ASSERT_TRUE(emulator_->Fetch("表单/f.bin", &stored));
  EXPECT_TRUE(stored == content);

  // The same key with other content is refused by the service.
  run = Run({"upload", WriteFile("g.bin", "other"), "表单/f.bin", "--form"});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(run.out, "{\"error\":\"file exists\"}\n");
  EXPECT_NE(run.err.find("HTTP 614"), std::string::npos) << run.err;
}

// A key the bucket holds keeps its content unless --overwrite is given; the
// same content again is stored again, either way and by either interface.
TEST_F(StorageCommandsTest, AStoredKeyIsReplacedOnlyWithOverwrite) {
  for (const char* form : {"", "--form"}) {
    SCOPED_TRACE(*form ? "form" : "resumable");
    emulator_->ClearLog(true);
    auto upload = [&](const std::string& content, bool overwrite) {
      std::vector<std::string> args = {"upload", WriteFile("u.bin", content), "shoe.png"};
      if (*form) args.push_back(form);
      if (overwrite) args.push_back("--overwrite");
      return Run(args);
    };
    ASSERT_EQ(upload("first", false).status, kExitSuccess);
    EXPECT_EQ(upload("first", false).status, kExitSuccess);
    const Outcome refused = upload("second", false);
    EXPECT_EQ(refused.status, kExitFailure);
    EXPECT_NE(refused.err.find("HTTP 614"), std::string::npos) << refused.err;
    std::string stored;
    ASSERT_TRUE(emulator_->Fetch("shoe.png", &stored));
    EXPECT_EQ(stored, "first");

    const Outcome replaced = upload("second", true);
    EXPECT_EQ(replaced.status, kExitSuccess) << replaced.err;
    ASSERT_TRUE(emulator_->Fetch("shoe.png", &stored));
    EXPECT_EQ(stored, "second");
  }
}

TEST_F(StorageCommandsTest, UploadFailuresExitWithOne) {
  const std::string file = WriteFile("a.bin", "abc");
  Outcome run = Run({"upload", (dir_.path() / "missing.bin").string(), "k"});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_NE(run.err.find("找不到文件"), std::string::npos) << run.err;

  ASSERT_TRUE(emulator_->PlanFailure(
      R"({"kind":"mkfile","times":4,"action":"status","status":599,"body":"{\"error\":\"disk full\"}"})"));
  run = Run({"upload", file, "k"});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(run.out, "{\"error\":\"disk full\"}\n");
  EXPECT_NE(run.err.find("上传失败"), std::string::npos) << run.err;

  ASSERT_TRUE(emulator_->PlanFailure(R"({"kind":"mkblk","times":4,"action":"drop"})"));
  run = Run({"upload", file, "k"});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("上传失败：连接中断"), std::string::npos) << run.err;

  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"upload", file},
                                             {"upload", file, "k", "extra"},
                                             {"upload", file, "k", "--fast"},
                                             {"upload", file, ""}}) {
    EXPECT_EQ(Run(args).status, kExitUsage) << args.back();
  }
}

TEST_F(StorageCommandsTest, DeleteAndList) {
  for (const char* key : {"a/1.png", "a/2.png", "b/3.png"}) {
    ASSERT_EQ(Run({"upload", WriteFile("x", key), key}).status, kExitSuccess);
  }
  Outcome run = Run({"list", "--prefix", "a/", "--limit", "1"});
  ASSERT_EQ(run.status, kExitSuccess) << run.err;
  EXPECT_NE(run.out.find("\"key\":\"a/1.png\""), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("a/2.png"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"marker\":"), std::string::npos) << run.out;

  run = Run({"list", "--delimiter", "/"});
  ASSERT_EQ(run.status, kExitSuccess) << run.err;
  EXPECT_NE(run.out.find("\"commonPrefixes\":[\"a/\",\"b/\"]"), std::string::npos) << run.out;

  run = Run({"delete", "a/1.png"});
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  EXPECT_EQ(run.out, "{}\n");
  std::string stored;
  EXPECT_FALSE(emulator_->Fetch("a/1.png", &stored));

  // A missing key: the service's refusal is printed and the exit status is 1.
  run = Run({"delete", "a/1.png"});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(run.out, "{\"error\":\"no such file or directory\"}\n");
  EXPECT_NE(run.err.find("HTTP 612"), std::string::npos) << run.err;

  // Nobody listening.
  run = Run({"delete", "a/2.png"}, false,
            "http://127.0.0.1:" + std::to_string(testing::UnusedPort()));
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_NE(run.err.find("删除失败：连接被拒绝"), std::string::npos) << run.err;

  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"delete"},
                                             {"delete", "a", "b"},
                                             {"list", "--limit"},
                                             {"list", "--limit", "-1"},
                                             {"list", "--limit", "1x"},
                                             {"list", "--prefix"},
                                             {"list", "extra"}}) {
    EXPECT_EQ(Run(args).status, kExitUsage) << args.back();
  }
}

// A 307 from the service is a failure that names its status, and nothing goes
// to the host it points at (the emulator itself, which would log the request).
TEST_F(StorageCommandsTest, RedirectIsAFailureAndIsNotFollowed) {
  ASSERT_EQ(Run({"upload", WriteFile("old.bin", "old"), "old.bin"}).status, kExitSuccess);
  const std::string file = WriteFile("r.bin", "redirected");
  const struct {
    const char* kind;
    std::vector<std::string> args;
    std::size_t requests;  // what the command sends when nothing is followed
  } cases[] = {
      {"mkblk", {"upload", file, "r.bin"}, 1},
      {"mkfile", {"upload", file, "r.bin"}, 2},
      {"form", {"upload", "--form", file, "r.bin"}, 1},
      {"delete", {"delete", "old.bin"}, 1},
      {"list", {"list"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    emulator_->ClearLog();
    ASSERT_TRUE(emulator_->PlanFailure(std::string(R"({"kind":")") + c.kind +
                                       R"(","action":"redirect","location":")" + Site() +
                                       "/elsewhere/" + c.kind + R"("})"));
    Outcome run = Run(c.args);
    EXPECT_EQ(run.status, kExitFailure) << run.out;
    EXPECT_NE(run.err.find("HTTP 307"), std::string::npos) << run.err;
    const std::string log = emulator_->Log();
    EXPECT_EQ(log.find("/elsewhere/"), std::string::npos) << log;
    std::size_t requests = 0;
    for (std::size_t at = 0; (at = log.find("\"seq\":", at)) != std::string::npos; ++at) {
      ++requests;
    }
    EXPECT_EQ(requests, c.requests) << log;
  }
  std::string stored;
  EXPECT_FALSE(emulator_->Fetch("r.bin", &stored));
  EXPECT_TRUE(emulator_->Fetch("old.bin", &stored));
}

// A prefix asks for exactly that prefix, whatever characters it holds: each
// key of the table is listed alone.
TEST_F(StorageCommandsTest, ListPrefixIsSentAsItIs) {
  const std::vector<std::string> keys = {"a&b.png",     "a#b.png", "a+b.png", "a b.png",
                                         "长图/一.png", "a",       "ab.png"};
  for (const std::string& key : keys) {
    ASSERT_EQ(Run({"upload", WriteFile("x", key), key}).status, kExitSuccess) << key;
  }
  for (const char* prefix : {"a&", "a#", "a+", "a ", "长图/"}) {
    SCOPED_TRACE(prefix);
    Outcome run = Run({"list", "--prefix", prefix});
    ASSERT_EQ(run.status, kExitSuccess) << run.err;
    std::vector<std::string> listed;
    for (const std::string& key : keys) {
      if (run.out.find("\"key\":\"" + key + "\"") != std::string::npos) listed.push_back(key);
    }
    ASSERT_EQ(listed.size(), 1u) << run.out;
    EXPECT_EQ(listed[0].rfind(prefix, 0), 0u) << run.out;
  }
}

TEST_F(StorageCommandsTest, AccessToken) {
  // Signature computed with Python's hmac module for the emulator's account.
  Outcome run = Run({"access-token", "/list?bucket=test-bucket", "x=1"});
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  EXPECT_EQ(run.out, "test-access-key:YBzUFdkNGP_itAI7qe_jDBkF6GQ=\n");
  EXPECT_EQ(Run({"access-token"}).status, kExitUsage);
  EXPECT_EQ(Run({"access-token", "a", "b", "c"}).status, kExitUsage);

  std::ofstream(dir_.path() / "qnconfig.ini", std::ios::binary) << "AK||b|s";
  run = Run({"access-token", "/p"});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_NE(run.err.find("账号设置不完整"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace tessellon
