// UploadFile and its request builders against the storage emulator: what is
// stored must be the file byte for byte, what goes on the wire is what the
// requests compose, and every refusal of the service ends in false.

#include <string>
#include <vector>

#include "codec/base64.h"
#include "tests/storage/storage_fixture.h"

namespace tessellon::testing {
namespace {

std::string AsString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

Text EncodedKey(const std::string& utf8Key) {
  return QiniuClient::UrlSafeBase64(Base64Encode(Bytes(utf8Key.begin(), utf8Key.end())));
}

using ResumableUploadTest = StorageTest;

TEST_F(ResumableUploadTest, StoresFilesOfEverySizeByteForByte) {
  struct Case {
    std::int64_t size;
    std::vector<std::int64_t> blocks;
    std::vector<int> progress;
  };
  const std::vector<Case> cases = {
      {0, {0}, {0}},
      {1, {1}, {100}},
      {4194303, {4194303}, {100}},
      {4194304, {4194304}, {100}},
      {4194305, {4194304, 1}, {100, 100}},
      {10485760, {4194304, 4194304, 2097152}, {40, 80, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    emulator_->ClearLog();
    const Bytes content = PatternBytes(c.size, static_cast<std::uint32_t>(c.size));
    const Text path = WriteFile("file.bin", content);
    const std::string key = "sizes/" + std::to_string(c.size) + ".bin";
    std::vector<int> progress;
    Text reply = "before";
    ASSERT_TRUE(client_.UploadFile(path, key, reply, [&](int p) { progress.push_back(p); }))
        << reply;
    EXPECT_EQ(reply.substr(0, 9 + key.size()), "{\"name\":\"" + key) << reply;
    EXPECT_EQ(progress, c.progress);

    std::string stored;
    ASSERT_TRUE(emulator_->Fetch(key, &stored));
    EXPECT_TRUE(stored == AsString(content)) << "stored " << stored.size() << " bytes";

    const std::vector<LoggedRequest> log = Log();
    const std::vector<LoggedRequest> blocks = OfKind(log, "mkblk");
    const std::vector<LoggedRequest> files = OfKind(log, "mkfile");
    ASSERT_EQ(blocks.size(), c.blocks.size());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(log.size(), blocks.size() + 1);
    const std::string token = blocks[0].Header("Authorization");
    EXPECT_EQ(token.substr(0, 8), "UpToken ");
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      EXPECT_EQ(blocks[i].path, "/mkblk/" + std::to_string(c.blocks[i]));
      EXPECT_EQ(blocks[i].bodyLength, c.blocks[i]);
      EXPECT_EQ(blocks[i].Header("Content-Length"), std::to_string(c.blocks[i]));
      EXPECT_EQ(blocks[i].Header("Authorization"), token) << "one token per file";
    }
    EXPECT_EQ(files[0].Header("Authorization"), token);
    const Text encodedKey = EncodedKey(key);
    EXPECT_EQ(files[0].path,
              "/mkfile/" + std::to_string(c.size) + "/fname/" + encodedKey + "/key/" + encodedKey);
  }
}

TEST_F(ResumableUploadTest, RequestsCarryExactlyTheComposedHeaders) {
  const Text path = WriteFile("two.bin", PatternBytes(4194305));
  Text reply;
  ASSERT_TRUE(client_.UploadFile(path, "two.bin", reply, nullptr)) << reply;
  const std::vector<LoggedRequest> log = Log();
  ASSERT_EQ(log.size(), 3u);
  const std::string host = emulator_->hostPort();
  const std::string auth = log[0].Header("Authorization");
  auto names = [](const LoggedRequest& r) {
    std::vector<std::string> n;
    for (const auto& h : r.headers) n.push_back(h.first);
    return n;
  };
  const std::vector<std::string> expectedNames = {
      "Host",   "Content-Type", "Content-Length",  "Authorization",
      "Accept", "Referer",      "Accept-Language", "User-Agent"};
  for (const LoggedRequest& r : log) {
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(names(r), expectedNames) << r.path;
    EXPECT_EQ(r.Header("Host"), host);
    EXPECT_EQ(r.Header("Referer"), "http://" + host + r.path);
  }
  EXPECT_EQ(log[0].Header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(log[2].Header("Content-Type"), "text/plain");
  for (const LoggedRequest& r : log) {
    EXPECT_EQ(r.Header("Content-Length"), std::to_string(r.bodyLength)) << r.path;
  }
}

TEST_F(ResumableUploadTest, ChineseKeyAndPath) {
  const std::string utf8Key = "长图/切片_1.png";
  const Bytes content = PatternBytes(5000);
  const Text path = WriteFile("长图 副本.png", content);
  Text reply;
  ASSERT_TRUE(client_.UploadFile(path, Cp936(utf8Key), reply, nullptr)) << reply;
  // The reply comes back in code page 936 with the key as given.
  EXPECT_NE(reply.find(Cp936(utf8Key)), Text::npos) << reply;

  const std::vector<LoggedRequest> files = OfKind(Log(), "mkfile");
  ASSERT_EQ(files.size(), 1u);
  const Text encodedKey = EncodedKey(utf8Key);
  EXPECT_EQ(files[0].path, "/mkfile/5000/fname/" + encodedKey + "/key/" + encodedKey);
  std::string stored;
  ASSERT_TRUE(emulator_->Fetch(utf8Key, &stored));
  EXPECT_TRUE(stored == AsString(content));
}

TEST_F(ResumableUploadTest, MakeFileBodyJoinsContexts) {
  const Text token = client_.MakeUploadToken();
  const std::vector<std::pair<std::vector<Text>, std::string>> cases = {
      {{"a", "", "c"}, "a,,c"},
      {{"", "b"}, "b"},
      {{"a", "b"}, "a,b"},
  };
  for (const auto& [contexts, body] : cases) {
    emulator_->ClearLog();
    const ServiceResult result = client_.MakeFileResult(token, 10, "k", contexts);
    // Made-up contexts: the service refuses them, and says so.
    EXPECT_FALSE(result.done);
    EXPECT_EQ(result.status, 701);
    EXPECT_EQ(result.reply, "{\"error\":\"invalid ctx\"}");
    const std::vector<LoggedRequest> log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].bodyBase64, Base64Encode(Bytes(body.begin(), body.end())));
    EXPECT_EQ(log[0].Header("Content-Length"), std::to_string(body.size()));
  }
}

// The join gate is asked once, after the last block was accepted and before
// mkfile: refused, every block has gone out but nothing is stored; allowed,
// the upload ends as without a gate.
TEST_F(ResumableUploadTest, AJoinGateDecidesWhetherTheBlocksSentAreStored) {
  const Bytes data = PatternBytes(kBlockSize + 5000);  // two blocks
  for (const bool join : {false, true}) {
    SCOPED_TRACE(join);
    emulator_->ClearLog(true);
    int asked = 0;
    std::size_t blocksBeforeAsked = 0;
    const ServiceResult result =
        client_.UploadBytesResult(data, "gated.bin", nullptr, ExistingKey::kKeep, Text(), [&] {
          ++asked;
          blocksBeforeAsked = OfKind(Log(), "mkblk").size();
          return join;
        });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(blocksBeforeAsked, 2u);
    EXPECT_EQ(result.done, join);
    EXPECT_EQ(result.stopped, join ? ClientStop::kNone : ClientStop::kNotJoined);
    EXPECT_EQ(OfKind(Log(), "mkfile").size(), join ? 1u : 0u);
    std::string stored;
    EXPECT_EQ(emulator_->Fetch("gated.bin", &stored), join);
    if (join) {
      EXPECT_TRUE(stored == AsString(data));
    }
  }
}

TEST_F(ResumableUploadTest, FilesAndKeysThatCannotBeReadSendNothing) {
  Text reply = "untouched";
  EXPECT_FALSE(client_.UploadFile(Cp936((folder_ / "missing.bin").string()), "k", reply, nullptr));
  EXPECT_FALSE(client_.UploadFile(Cp936(folder_.string()), "k", reply, nullptr));
  EXPECT_FALSE(client_.UploadFile("", "k", reply, nullptr));
  // Keys that would reach the service mangled: a lead byte without its trail
  // byte, and a zero byte that would cut the key short.
  const Text file = WriteFile("ok.bin", PatternBytes(10));
  EXPECT_FALSE(client_.UploadFile(file, "a\x81", reply, nullptr));
  EXPECT_FALSE(client_.UploadFile(file, "a\x81 b", reply, nullptr));
  EXPECT_FALSE(client_.UploadFile(file, Text("a\0b", 3), reply, nullptr));
  EXPECT_EQ(reply, "untouched");
  EXPECT_TRUE(Log().empty());
}

// Every failure the service can answer with, or that happens on the way, makes
// UploadFile false; where the service gave a readable answer it is the reply.
// A failure in passing fails the upload only once every retry met it too.
TEST_F(ResumableUploadTest, EveryFailureIsFalse) {
  struct Case {
    const char* name;
    std::string plan;      // planned failure, or empty
    std::string expected;  // reply, or "untouched"
    std::size_t blocks;    // mkblk requests sent
    std::size_t files;     // mkfile requests sent
    int accepted;          // blocks the service accepted
  };
  const std::vector<Case> cases = {
      {"first block refused",
       R"({"kind":"mkblk","times":4,"action":"status","status":599,"body":"{\"error\":\"busy\"}"})",
       "{\"error\":\"busy\"}", 4, 0, 0},
      // A 200 without what the protocol needs is tried again like a failure in passing.
      {"second block without ctx", R"({"kind":"mkblk","nth":2,"times":4,"action":"no_ctx"})",
       "no ctx", 5, 0, 1},
      {"connection dropped", R"({"kind":"mkblk","nth":2,"times":4,"action":"drop"})", "untouched",
       5, 0, 1},
      {"block reply not JSON", R"({"kind":"mkblk","times":4,"action":"not_json"})", "untouched", 4,
       0, 0},
      {"mkfile refused",
       R"({"kind":"mkfile","times":4,"action":"status","status":503,"body":"{\"error\":\"down\"}"})",
       "{\"error\":\"down\"}", 2, 4, 2},
      {"mkfile dropped", R"({"kind":"mkfile","times":4,"action":"drop"})", "untouched", 2, 4, 2},
      {"mkfile reply not JSON", R"({"kind":"mkfile","times":4,"action":"not_json"})", "html", 2, 4,
       2},
  };
  const Text path = WriteFile("five.bin", PatternBytes(5 * 1024 * 1024));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    emulator_->ClearLog(true);
    ASSERT_TRUE(emulator_->PlanFailure(c.plan));
    Text reply = "untouched";
    int calls = 0;
    EXPECT_FALSE(client_.UploadFile(path, "five.bin", reply, [&](int) { ++calls; }));
    if (c.expected == "no ctx") {
      EXPECT_NE(reply.find("\"checksum\""), Text::npos) << reply;
      EXPECT_EQ(reply.find("\"ctx\""), Text::npos) << reply;
    } else if (c.expected == "html") {
      EXPECT_NE(reply.find("<html"), Text::npos) << reply;
    } else {
      EXPECT_EQ(reply, c.expected);
    }
    const std::vector<LoggedRequest> log = Log();
    EXPECT_EQ(OfKind(log, "mkblk").size(), c.blocks);
    EXPECT_EQ(OfKind(log, "mkfile").size(), c.files);
    EXPECT_EQ(calls, c.accepted);
    std::string stored;
    if (c.files == 0) {
      EXPECT_FALSE(emulator_->Fetch("five.bin", &stored));
    }
  }
}

TEST_F(ResumableUploadTest, RefusalsOfTheServiceAreFalse) {
  // Another file under an existing key: the bucket-wide token may not replace it.
  Text reply;
  ASSERT_TRUE(client_.UploadFile(WriteFile("a.bin", PatternBytes(10, 1)), "same", reply, nullptr));
  EXPECT_FALSE(client_.UploadFile(WriteFile("b.bin", PatternBytes(10, 2)), "same", reply, nullptr));
  EXPECT_EQ(reply, "{\"error\":\"file exists\"}");
  // The same content again is accepted.
  EXPECT_TRUE(client_.UploadFile(WriteFile("a.bin", PatternBytes(10, 1)), "same", reply, nullptr));

  // A wrong secret key: the very first block is refused and nothing follows.
  QiniuClient wrong = client_;
  wrong.SetAccount(client_.accessKey(), "not-the-secret", client_.bucket(), client_.uploadHost());
  emulator_->ClearLog();
  EXPECT_FALSE(
      wrong.UploadFile(WriteFile("c.bin", PatternBytes(5 * 1024 * 1024)), "c", reply, nullptr));
  EXPECT_EQ(reply, "{\"error\":\"bad token\"}");
  EXPECT_EQ(Log().size(), 1u);

  // Nobody listening: false, reply untouched.
  QiniuClient nowhere = client_;
  nowhere.SetAccount("ak", "sk", "b", "http://127.0.0.1:" + std::to_string(UnusedPort()));
  reply = "untouched";
  EXPECT_FALSE(nowhere.UploadFile(WriteFile("d.bin", PatternBytes(3)), "d", reply, nullptr));
  EXPECT_EQ(reply, "untouched");
}

}  // namespace
}  // namespace tessellon::testing
