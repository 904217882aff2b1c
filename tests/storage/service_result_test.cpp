// The ServiceResult of every operation of the client, against the storage
// emulator (its planned failures) and against hosts where nothing answers: the
// outcome is told by its members, never left to the caller to guess.

#include <functional>
#include <string>
#include <vector>

#include "tests/storage/storage_fixture.h"

namespace tessellon::testing {
namespace {

using ServiceResultTest = StorageTest;
using Operation = std::function<ServiceResult(const QiniuClient&)>;

// What one case expects of a ServiceResult, brace-initialized in member order; transport defaults
// to kNone, so cases that got an answer from the service leave it out.
struct Expected {
  bool done;
  int status;
  Text error;
  bool replyIsJson;
  TransportError transport = TransportError::kNone;
};

// Checks every member of `r` against `e`: an answer has no transport error,
// and no answer has a status, an error or a reply.
void ExpectResult(const ServiceResult& r, const Expected& e) {
  EXPECT_EQ(r.done, e.done);
  EXPECT_EQ(r.status, e.status);
  EXPECT_EQ(r.error, e.error);
  EXPECT_EQ(r.replyIsJson, e.replyIsJson) << r.reply;
  EXPECT_EQ(r.transportError, e.transport) << r.transportText;
  // Only presence is checked for transportCode and transportText: each must be set exactly when a
  // transport error is expected, whatever its value.
  EXPECT_EQ(r.transportCode != 0, e.transport != TransportError::kNone) << r.transportCode;
  EXPECT_EQ(r.transportText.empty(), e.transport == TransportError::kNone) << r.transportText;
  // A status of 0 means no answer arrived, so there must be no reply text either; with a status,
  // the reply is only checked through replyIsJson.
  if (e.status == 0) {
    EXPECT_EQ(r.reply, "");
  }
  // Every case here gets as far as sending, so stopped must stay kNone; the test of uploads that
  // never start checks stopped itself.
  EXPECT_EQ(r.stopped, ClientStop::kNone);
}

TEST_F(ServiceResultTest, EveryOperationReportsWhatTheServiceAnswered) {
  // The file and `data` hold the same 100 pattern bytes: the file feeds UploadFileResult, the
  // bytes the block and form calls.
  const Text file = WriteFile("small.bin", PatternBytes(100));
  const Bytes data = PatternBytes(100);
  const Operation block = [&](const QiniuClient& c) {
    return c.MakeBlockResult(100, c.MakeUploadToken(""), data);
  };
  const Operation upload = [&](const QiniuClient& c) {
    return c.UploadFileResult(file, "result.bin");
  };
  const Operation form = [&](const QiniuClient& c) {
    return c.FormUploadResult(c.MakeUploadToken(""), "form.bin", data);
  };
  const Operation formBytes = [&](const QiniuClient& c) {
    return c.FormUploadBytesResult(data, "bytes.bin");
  };
  // The key "missing" is never stored, so the emulator answers 612 with its error text.
  const Operation remove = [](const QiniuClient& c) { return c.DeleteFileResult("missing"); };
  const Operation list = [](const QiniuClient& c) { return c.ListFilesResult(); };

  struct Case {
    const char* name;
    std::string plan;  // planned failure, or empty
    Operation call;
    Expected expected;
  };
  // Plans with "times":4 make every try fail the same way, so the result is the last try's; the
  // 614 and 401 plans fail once, since those answers are final at the first try.
  const std::vector<Case> cases = {
      {"block accepted", "", block, {true, 200, "", true}},
      {"block refused with an error member",
       R"({"kind":"mkblk","times":4,"action":"status","status":599,"body":"{\"error\":\"busy\"}"})",
       block,
       {false, 599, "busy", true}},
      {"block refused without JSON",
       R"({"kind":"mkblk","times":4,"action":"status","status":503,"body":"Service Unavailable"})",
       block,
       {false, 503, "", false}},
      {"block reply not JSON",
       R"({"kind":"mkblk","times":4,"action":"not_json"})",
       block,
       {false, 200, "", false}},
      {"block reply without ctx",
       R"({"kind":"mkblk","times":4,"action":"no_ctx"})",
       block,
       {false, 200, "", true}},
      {"block connection dropped",
       R"({"kind":"mkblk","times":4,"action":"drop"})",
       block,
       {false, 0, "", false, TransportError::kAborted}},
      {"file stored", "", upload, {true, 200, "", true}},
      {"file: a block without ctx ends it",
       R"({"kind":"mkblk","times":4,"action":"no_ctx"})",
       upload,
       {false, 200, "", true}},
      {"file: mkfile refused",
       R"({"kind":"mkfile","action":"status","status":614,"body":"{\"error\":\"file exists\"}"})",
       upload,
       {false, 614, "file exists", true}},
      {"file: mkfile not JSON",
       R"({"kind":"mkfile","times":4,"action":"not_json"})",
       upload,
       {false, 200, "", false}},
      {"file: mkfile dropped",
       R"({"kind":"mkfile","times":4,"action":"drop"})",
       upload,
       {false, 0, "", false, TransportError::kAborted}},
      {"form stored", "", form, {true, 200, "", true}},
      {"form refused",
       R"({"kind":"form","action":"status","status":401,"body":"{\"error\":\"bad token\"}"})",
       form,
       {false, 401, "bad token", true}},
      {"form of bytes stored", "", formBytes, {true, 200, "", true}},
      {"form of bytes refused",
       R"({"kind":"form","action":"status","status":401,"body":"{\"error\":\"bad token\"}"})",
       formBytes,
       {false, 401, "bad token", true}},
      {"form of bytes: reply not JSON",
       R"({"kind":"form","times":4,"action":"not_json"})",
       formBytes,
       {false, 200, "", false}},
      {"form of bytes dropped",
       R"({"kind":"form","times":4,"action":"drop"})",
       formBytes,
       {false, 0, "", false, TransportError::kAborted}},
      {"delete of a missing key", "", remove, {false, 612, "no such file or directory", true}},
      {"delete dropped",
       R"({"kind":"delete","times":4,"action":"drop"})",
       remove,
       {false, 0, "", false, TransportError::kAborted}},
      {"list", "", list, {true, 200, "", true}},
      {"list refused without JSON",
       R"({"kind":"list","times":4,"action":"status","status":502,"body":"x"})",
       list,
       {false, 502, "", false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts on a cleared log, so one case's requests never count in the next.
    emulator_->ClearLog(true);
    // An empty plan lets the emulator answer normally.
    if (!c.plan.empty()) {
      ASSERT_TRUE(emulator_->PlanFailure(c.plan));
    }
    ExpectResult(c.call(client_), c.expected);
  }
}

// Hosts where no service answers: every operation says so the same way.
TEST_F(ServiceResultTest, NoAnswerIsToldByTheTransport) {
  const Text file = WriteFile("small.bin", PatternBytes(10));
  // The tokens "t" and keys "k" never reach a service, so their values don't matter;
  // MakeFileResult gets a size of 0 and no block contexts.
  const std::vector<Operation> operations = {
      [](const QiniuClient& c) { return c.MakeBlockResult(1, "t", Bytes{1}); },
      [](const QiniuClient& c) { return c.MakeFileResult("t", 0, "k", {}); },
      [&](const QiniuClient& c) { return c.UploadFileResult(file, "k"); },
      [](const QiniuClient& c) { return c.FormUploadResult("t", "k", Bytes{1}); },
      [](const QiniuClient& c) { return c.FormUploadBytesResult(Bytes{1}, "k"); },
      [](const QiniuClient& c) { return c.DeleteFileResult("k"); },
      [](const QiniuClient& c) { return c.ListFilesResult(); },
  };
  const struct {
    const char* name;
    std::string host;
    TransportError expected;
  } hosts[] = {
      {"closed port", "http://127.0.0.1:" + std::to_string(UnusedPort()), TransportError::kRefused},
      {"unknown name", "storage.invalid", TransportError::kNameNotResolved},
  };
  for (const auto& h : hosts) {
    // A copy, so that client_ stays pointed at the emulator for other tests.
    QiniuClient client = client_;
    // The upload host and both management hosts all point at the dead host, so upload and
    // management calls fail alike.
    client.SetAccount("ak", "sk", "bucket", h.host);
    client.SetManagementHosts(h.host, h.host);
    for (std::size_t i = 0; i < operations.size(); ++i) {
      SCOPED_TRACE(std::string(h.name) + ", operation " + std::to_string(i));
      // No answer: not done, status 0, no error text, no JSON, and the host's transport error.
      ExpectResult(operations[i](client), {false, 0, "", false, h.expected});
    }
  }
}

// Uploads refused before any request: a path that can't be read (a missing file or a folder) or a
// key the client won't use.
TEST_F(ServiceResultTest, UploadsThatNeverStartSayWhy) {
  const Text file = WriteFile("ok.bin", PatternBytes(10));
  const struct {
    Text path;
    Text key;
    ClientStop expected;
  } cases[] = {
      {Cp936((folder_ / "missing.bin").string()), "k", ClientStop::kUnreadableFile},
      {Cp936(folder_.string()), "k", ClientStop::kUnreadableFile},
      {file, "a\x81", ClientStop::kUnusableKey},
      {file, Text("a\0b", 3), ClientStop::kUnusableKey},
  };
  for (const auto& c : cases) {
    const ServiceResult r = client_.UploadFileResult(c.path, c.key);
    EXPECT_FALSE(r.done);
    EXPECT_EQ(r.stopped, c.expected) << c.path;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.transportError, TransportError::kNone);
  }
  // Bytes in memory, whichever interface their size chooses.
  for (const Bytes& data : {PatternBytes(10), PatternBytes(kFormUploadLimit + 1)}) {
    for (const auto& c : cases) {
      // Only the key cases apply to bytes in memory, which have no path to be unreadable.
      if (c.expected != ClientStop::kUnusableKey) continue;
      const ServiceResult r = client_.StoreBytesResult(data, c.key);
      EXPECT_FALSE(r.done);
      EXPECT_EQ(r.stopped, ClientStop::kUnusableKey) << data.size();
      EXPECT_EQ(r.status, 0);
    }
  }
  // An empty log shows that none of these calls sent a single request to the emulator.
  EXPECT_TRUE(Log().empty());
}

}  // namespace
}  // namespace tessellon::testing
