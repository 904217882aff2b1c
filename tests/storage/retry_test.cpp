// Requests that fail in passing, against the emulator's planned failures: what
// is tried again and how often, what a lost mkfile answer turns into, how a
// long upload renews its token, and that nothing is spent when nothing fails.

#include <atomic>
#include <chrono>
#include <functional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "storage/etag.h"
#include "tests/storage/storage_fixture.h"
#include "tests/support/server_process.h"

namespace tessellon::testing {
namespace {

using RetryTest = StorageTest;
using Operation = std::function<ServiceResult(const QiniuClient&)>;

// The upload token a logged upload request carried.
std::string TokenOf(const LoggedRequest& r) {
  const std::string auth = r.Header("Authorization");
  return auth.rfind("UpToken ", 0) == 0 ? auth.substr(8) : auth;
}

// The block and mkfile requests of a log, in order.
std::vector<LoggedRequest> Uploads(const std::vector<LoggedRequest>& log) {
  std::vector<LoggedRequest> uploads;
  for (const LoggedRequest& r : log) {
    if (r.kind == "mkblk" || r.kind == "mkfile") uploads.push_back(r);
  }
  return uploads;
}

TEST_F(RetryTest, FailuresInPassingAreTriedAgainUntilTheyPass) {
  const Bytes data = PatternBytes(100);
  const Text file = WriteFile("small.bin", data);
  const Operation block = [&](const QiniuClient& c) {
    return c.MakeBlockResult(100, c.MakeUploadToken(""), data);
  };
  const Operation upload = [&](const QiniuClient& c) { return c.UploadFileResult(file, "f.bin"); };
  const Operation form = [&](const QiniuClient& c) {
    return c.FormUploadResult(c.MakeUploadToken(""), "form.bin", data);
  };
  const Operation formBytes = [&](const QiniuClient& c) {
    return c.FormUploadBytesResult(data, "bytes.bin");
  };
  const Operation list = [](const QiniuClient& c) { return c.ListFilesResult(); };
  const Operation stat = [&](const QiniuClient& c) {
    c.UploadFileResult(file, "s.bin");
    return c.StatFileResult("s.bin");
  };
  struct Case {
    const char* name;
    std::string plan;
    Operation call;
    const char* kind;
    std::size_t requests;  // of that kind
    bool done;
    int status;
  };
  const std::vector<Case> cases = {
      {"three 503s then an answer",
       R"({"kind":"mkblk","times":3,"action":"status","status":503,"body":"busy"})", block, "mkblk",
       4, true, 200},
      {"four 503s fail", R"({"kind":"mkblk","times":4,"action":"status","status":503})", block,
       "mkblk", 4, false, 503},
      {"dropped twice", R"({"kind":"mkblk","times":2,"action":"drop"})", upload, "mkblk", 3, true,
       200},
      {"mkfile 502 once", R"({"kind":"mkfile","action":"status","status":502})", upload, "mkfile",
       2, true, 200},
      {"form dropped", R"({"kind":"form","times":3,"action":"drop"})", form, "form", 4, true, 200},
      {"form of bytes 503 twice", R"({"kind":"form","times":2,"action":"status","status":503})",
       formBytes, "form", 3, true, 200},
      {"form of bytes dropped four times", R"({"kind":"form","times":4,"action":"drop"})",
       formBytes, "form", 4, false, 0},
      {"list 500", R"({"kind":"list","times":2,"action":"status","status":500})", list, "list", 3,
       true, 200},
      {"stat dropped", R"({"kind":"stat","action":"drop"})", stat, "stat", 2, true, 200},
      // Answers below 500 and from 600 up are final.
      {"400 is final", R"({"kind":"mkblk","times":4,"action":"status","status":400})", block,
       "mkblk", 1, false, 400},
      {"401 is final",
       R"({"kind":"mkblk","times":4,"action":"status","status":401,"body":"{\"error\":\"bad token\"}"})",
       upload, "mkblk", 1, false, 401},
      {"614 is final",
       R"({"kind":"mkfile","times":4,"action":"status","status":614,"body":"{\"error\":\"file exists\"}"})",
       upload, "mkfile", 1, false, 614},
      {"701 is final", R"({"kind":"mkfile","times":4,"action":"status","status":701})", upload,
       "mkfile", 1, false, 701},
      {"614 to a form is final",
       R"({"kind":"form","times":4,"action":"status","status":614,"body":"{\"error\":\"file exists\"}"})",
       formBytes, "form", 1, false, 614},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    emulator_->ClearLog(true);
    ASSERT_TRUE(emulator_->PlanFailure(c.plan));
    const ServiceResult r = c.call(client_);
    EXPECT_EQ(r.done, c.done);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(OfKind(Log(), c.kind).size(), c.requests);
  }
}

// A block that failed is sent again whole, and the file stored is the file.
TEST_F(RetryTest, ABlockIsSentAgainFromItsStart) {
  const Bytes data = PatternBytes(9 * 1024 * 1024, 3);
  const Text file = WriteFile("nine.bin", data);
  ASSERT_TRUE(emulator_->PlanFailure(R"({"kind":"mkblk","nth":2,"times":2,"action":"drop"})"));
  const ServiceResult r = client_.UploadFileResult(file, "nine.bin");
  EXPECT_TRUE(r.done) << r.reply;
  const std::vector<LoggedRequest> blocks = OfKind(Log(), "mkblk");
  ASSERT_EQ(blocks.size(), 5u);
  for (std::size_t i : {1u, 2u, 3u}) {
    EXPECT_EQ(blocks[i].path, "/mkblk/4194304");
    EXPECT_EQ(blocks[i].bodyLength, 4194304);
  }
  std::string stored;
  ASSERT_TRUE(emulator_->Fetch("nine.bin", &stored));
  EXPECT_TRUE(stored == std::string(data.begin(), data.end()));
}

// No service at the host: every try is refused, and the last refusal is told.
TEST_F(RetryTest, ARefusedConnectionIsTriedFourTimes) {
  QiniuClient client = client_;
  client.SetManagementHosts("127.0.0.1:" + std::to_string(UnusedPort()), "");
  const auto start = std::chrono::steady_clock::now();
  const ServiceResult r = client.DeleteFileResult("k");
  EXPECT_EQ(r.transportError, TransportError::kRefused);
  // The pauses of the tests' clients add up to about 35 ms.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(RetryTest, ACancelEndsThePauseAndNothingMoreIsSent) {
  std::stop_source stop;
  ConnectionOptions options;
  options.retryPauseScale = 100;  // pauses of about a minute
  QiniuClient client = client_;
  client.SetConnectionOptions(options);
  client = client.WithStop(stop.get_token());
  ASSERT_TRUE(emulator_->PlanFailure(R"({"kind":"delete","times":4,"action":"drop"})"));
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop.request_stop();
  });
  const auto start = std::chrono::steady_clock::now();
  const ServiceResult r = client.DeleteFileResult("k");
  canceller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(r.transportError, TransportError::kCancelled);
  EXPECT_EQ(OfKind(Log(), "delete").size(), 1u);

  // A cancelled request is not tried again either.
  emulator_->ClearLog();
  EXPECT_EQ(client.ListFilesResult().transportError, TransportError::kCancelled);
  EXPECT_TRUE(Log().empty());
}

// The mkfile that stored the file lost its answer; the retry is told 614. The
// object's stat then decides: this file's etag means stored, another's not.
TEST_F(RetryTest, ALostMkfileAnswerIsSettledByTheStat) {
  const struct {
    const char* name;
    std::int64_t size;
    bool otherContentFirst;  // the key already holds another file
    bool stored;
  } cases[] = {
      {"one block", 1000, false, true},
      {"three blocks", 9 * 1024 * 1024, false, true},
      {"the key holds another file", 1000, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    emulator_->ClearLog(true);
    const Bytes data = PatternBytes(c.size, 7);
    const Text file = WriteFile("lost.bin", data);
    if (c.otherContentFirst) {
      ASSERT_TRUE(
          client_.UploadFileResult(WriteFile("other.bin", PatternBytes(1000, 8)), "lost").done);
      emulator_->ClearLog();
    }
    ASSERT_TRUE(emulator_->PlanFailure(R"({"kind":"mkfile","action":"lost"})"));
    ASSERT_TRUE(emulator_->PlanFailure(
        R"({"kind":"mkfile","nth":2,"action":"status","status":614,"body":"{\"error\":\"file exists\"}"})"));
    const ServiceResult r = client_.UploadFileResult(file, "lost");
    EXPECT_EQ(r.done, c.stored) << r.reply;
    const std::vector<LoggedRequest> log = Log();
    ASSERT_EQ(OfKind(log, "mkfile").size(), 2u);
    EXPECT_EQ(OfKind(log, "mkfile")[0].injected, "lost");
    ASSERT_EQ(OfKind(log, "stat").size(), 1u);
    if (c.stored) {
      EXPECT_EQ(r.status, 200);
      EXPECT_NE(r.reply.find(EtagOf(data)), Text::npos) << r.reply;
    } else {
      EXPECT_EQ(r.status, 614);
      EXPECT_EQ(r.error, "file exists");
    }
  }

  // A 614 at the first try is the service's answer: no stat is asked.
  emulator_->ClearLog();
  ASSERT_TRUE(emulator_->PlanFailure(
      R"({"kind":"mkfile","action":"status","status":614,"body":"{\"error\":\"file exists\"}"})"));
  EXPECT_FALSE(client_.UploadFileResult(WriteFile("again.bin", PatternBytes(10)), "lost").done);
  EXPECT_TRUE(OfKind(Log(), "stat").empty());
}

// Whenever the request that stores the file ends unclear - every answer lost,
// answers a proxy garbled, a block answer without its ctx - the outcome is
// settled before it is reported: a 200 that lacks what the protocol needs is
// tried again, and the object's stat against the local etag decides.
TEST_F(RetryTest, AnUnclearOutcomeIsSettledByTheStat) {
  const Bytes data = PatternBytes(1000, 11);
  const Text file = WriteFile("unclear.bin", data);
  const Operation upload = [&](const QiniuClient& c) {
    return c.UploadFileResult(file, "unclear.bin");
  };
  const Operation form = [&](const QiniuClient& c) {
    return c.FormUploadResult(
        c.MakeUploadToken("", c.connection().Now() + 3600, ExistingKey::kKeep), "unclear.bin",
        data);
  };
  const Operation formBytes = [&](const QiniuClient& c) {
    return c.FormUploadBytesResult(data, "unclear.bin");
  };
  struct Case {
    const char* name;
    std::string plan;
    Operation call;
    bool stored;
    std::size_t stats;
  };
  const std::vector<Case> cases = {
      {"every mkfile answer lost", R"({"kind":"mkfile","times":4,"action":"lost"})", upload, true,
       1},
      {"every mkfile answer garbled", R"({"kind":"mkfile","times":4,"action":"garbled"})", upload,
       true, 1},
      {"one mkfile answer garbled", R"({"kind":"mkfile","action":"garbled"})", upload, true, 1},
      {"mkfile never reached the service", R"({"kind":"mkfile","times":4,"action":"drop"})", upload,
       false, 1},
      {"a block answer without ctx", R"({"kind":"mkblk","action":"no_ctx"})", upload, true, 0},
      {"every form answer lost", R"({"kind":"form","times":4,"action":"lost"})", form, true, 1},
      {"every answer to a form of bytes lost", R"({"kind":"form","times":4,"action":"lost"})",
       formBytes, true, 1},
      {"every answer to a form of bytes garbled", R"({"kind":"form","times":4,"action":"garbled"})",
       formBytes, true, 1},
      // The second form stores the same bytes again and says so.
      {"one answer to a form of bytes garbled", R"({"kind":"form","action":"garbled"})", formBytes,
       true, 0},
      {"a form of bytes never reached the service", R"({"kind":"form","times":4,"action":"drop"})",
       formBytes, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    emulator_->ClearLog(true);
    ASSERT_TRUE(emulator_->PlanFailure(c.plan));
    const ServiceResult r = c.call(client_);
    EXPECT_EQ(r.done, c.stored) << r.reply;
    EXPECT_EQ(OfKind(Log(), "stat").size(), c.stats);
    std::string stored;
    EXPECT_EQ(emulator_->Fetch("unclear.bin", &stored), c.stored);
  }
}

// A stop that comes while mkfile is on the wire ends the upload at once, and
// one short stat tells whether the service stored the file all the same.
TEST_F(RetryTest, AStopDuringMkfileIsSettledByOneStat) {
  std::stop_source stop;
  QiniuClient client = client_.WithStop(stop.get_token());
  // The service stores the file at once but answers five seconds later.
  ASSERT_TRUE(emulator_->PlanFailure(R"({"kind":"mkfile","action":"late","seconds":2})"));
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop.request_stop();
  });
  const auto start = std::chrono::steady_clock::now();
  const ServiceResult r = client.UploadFileResult(WriteFile("late.bin", PatternBytes(500)), "late");
  canceller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_TRUE(r.done) << r.reply;
  EXPECT_EQ(OfKind(Log(), "stat").size(), 1u);
  // The late answer is logged when it goes out; wait for it, so that it does
  // not land in the log of the next test of this program.
  for (int i = 0; i < 100 && OfKind(Log(), "mkfile").empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// The same for a form: the stop ends it without waiting for the answer, no
// form goes out again, and the stat finds the bytes stored.
TEST_F(RetryTest, AStopDuringAFormIsSettledByOneStat) {
  std::stop_source stop;
  QiniuClient client = client_.WithStop(stop.get_token());
  // The service stores the bytes at once but answers five seconds later.
  ASSERT_TRUE(emulator_->PlanFailure(R"({"kind":"form","action":"late","seconds":5})"));
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop.request_stop();
  });
  const ServiceResult r =
      client.FormUploadBytesResult(PatternBytes(500), "late", nullptr, ExistingKey::kReplace);
  canceller.join();
  EXPECT_TRUE(r.done) << r.reply;
  EXPECT_FALSE(r.replaced);
  // The form's answer has not gone out yet (it is logged when it does): the
  // upload ended on the stop, and one stat settled it.
  const std::vector<LoggedRequest> log = Log();
  EXPECT_TRUE(OfKind(log, "form").empty());
  EXPECT_EQ(OfKind(log, "stat").size(), 1u);
  // The late answer is logged when it goes out; wait for it, so that it does
  // not land in the log of the next test of this program.
  for (int i = 0; i < 100 && OfKind(Log(), "form").empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(OfKind(Log(), "form").size(), 1u);
}

// The mkfile goes out on the connection the blocks kept, and the service closes
// it without an answer. The client sends it again itself, never libcurl behind
// its back, so the result says that the first try may have done the work: what
// the lost-answer check above relies on.
TEST_F(RetryTest, AnAnswerLostOnTheKeptConnectionIsTriedAgainAndSaysSo) {
  const Text file = WriteFile("kept.bin", PatternBytes(1000, 5));
  const ServiceResult calm = client_.UploadFileResult(file, "calm.bin");
  EXPECT_TRUE(calm.done) << calm.reply;
  EXPECT_FALSE(calm.retried);

  emulator_->ClearLog();
  ASSERT_TRUE(emulator_->PlanFailure(R"({"kind":"mkfile","action":"drop"})"));
  const ServiceResult r = client_.UploadFileResult(file, "kept.bin");
  EXPECT_TRUE(r.done) << r.reply;
  EXPECT_TRUE(r.retried);
  const std::vector<LoggedRequest> mkfiles = OfKind(Log(), "mkfile");
  ASSERT_EQ(mkfiles.size(), 2u);
  EXPECT_EQ(mkfiles[0].injected, "drop");
}

// The stat answers the hash the emulator computed, which is our etag.
TEST_F(RetryTest, StatTellsTheStoredObjectsEtag) {
  const Bytes data = PatternBytes(5 * 1024 * 1024, 9);
  ASSERT_TRUE(client_.UploadFileResult(WriteFile("five.bin", data), Cp936("五.bin")).done);
  Text hash;
  const ServiceResult r = client_.StatFileResult(Cp936("五.bin"), &hash);
  EXPECT_TRUE(r.done);
  EXPECT_EQ(hash, EtagOf(data));
  EXPECT_NE(r.reply.find("\"fsize\":5242880"), Text::npos) << r.reply;
  EXPECT_NE(r.reply.find("\"putTime\":"), Text::npos) << r.reply;

  const ServiceResult missing = client_.StatFileResult("missing", &hash);
  EXPECT_FALSE(missing.done);
  EXPECT_EQ(missing.status, 612);
  EXPECT_EQ(hash, "");
}

// A clock that jumps to 200 seconds before the first token's end: the next
// request carries a new token, and mkfile the same new one.
TEST_F(RetryTest, ALongUploadRenewsItsToken) {
  const std::int64_t start = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
  std::int64_t elapsed = 0;
  ConnectionOptions options = client_.connection();
  options.unixTime = [&] { return start + elapsed; };
  client_.SetConnectionOptions(options);
  const Text file = WriteFile("nine.bin", PatternBytes(9 * 1024 * 1024));

  // Time passes, but never to within 5 minutes of the deadline: one token.
  int block = 0;
  ASSERT_TRUE(
      client_.UploadFileResult(file, "calm.bin", [&](int) { elapsed = 1000 * ++block; }).done);
  // Three blocks and mkfile; on a slow machine a try may be sent again in
  // passing, with the same token, so the order of tokens is what counts.
  std::vector<LoggedRequest> log = Uploads(Log());
  ASSERT_GE(log.size(), 4u);
  for (const LoggedRequest& r : log) EXPECT_EQ(TokenOf(r), TokenOf(log[0]));

  emulator_->ClearLog();
  elapsed = 0;
  block = 0;
  ASSERT_TRUE(
      client_.UploadFileResult(file, "slow.bin", [&](int) { elapsed = ++block == 1 ? 3400 : 3500; })
          .done);
  log = Uploads(Log());
  ASSERT_GE(log.size(), 4u);
  const std::string first = TokenOf(log.front());
  const std::string renewed = TokenOf(log.back());  // mkfile's
  EXPECT_NE(first, renewed);
  // The first block goes out with the first token, every later request with
  // the renewed one.
  bool renewedSeen = false;
  for (const LoggedRequest& r : log) {
    renewedSeen = renewedSeen || TokenOf(r) == renewed;
    EXPECT_EQ(TokenOf(r), renewedSeen ? renewed : first);
  }
  for (std::size_t i = log.size() - 3; i < log.size(); ++i) EXPECT_EQ(TokenOf(log[i]), renewed);
  EXPECT_EQ(renewed,
            client_.MakeUploadToken("", start + 3400 + kTokenLifetime, ExistingKey::kKeep));
}

// Retries cost nothing when nothing fails: one request per block and one
// mkfile, as before.
TEST_F(RetryTest, NothingFailingMeansOneRequestEach) {
  ASSERT_TRUE(
      client_.UploadFileResult(WriteFile("nine.bin", PatternBytes(9 * 1024 * 1024)), "n").done);
  const std::vector<LoggedRequest> log = Log();
  EXPECT_EQ(OfKind(log, "mkblk").size(), 3u);
  EXPECT_EQ(OfKind(log, "mkfile").size(), 1u);
  EXPECT_EQ(log.size(), 4u);
}

}  // namespace
}  // namespace tessellon::testing
