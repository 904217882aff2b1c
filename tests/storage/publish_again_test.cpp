// Storing a file again under a key the bucket holds, and refreshing replaced
// links on the CDN, against the emulator: what each choice costs on the wire,
// which token the replacing request carries, what the refresh request looks
// like and how its answers are read.

#include <string>
#include <vector>

#include "codec/sha1.h"
#include "json/json_document.h"
#include "storage/cdn_refresh.h"
#include "storage/etag.h"
#include "tests/storage/emulator_log.h"
#include "tests/storage/storage_fixture.h"

namespace tessellon::testing {
namespace {

// The "scope" of the put policy inside an upload token "ak:sign:policy".
std::string ScopeOf(const std::string& authorization) {
  const std::string token = authorization.substr(authorization.find(' ') + 1);
  const std::string policy = Base64Decoded(token.substr(token.rfind(':') + 1), true);
  JsonDocument document;
  return document.Parse(policy) ? document.GetValue("scope") : "";
}

class PublishAgainTest : public StorageTest {
 protected:
  std::string StoredContent(const std::string& key) {
    std::string content;
    return emulator_->Fetch(key, &content) ? content : "(none)";
  }
};

TEST_F(PublishAgainTest, WhatAnUploadDoesWithAKeyTheBucketHolds) {
  const Bytes first = PatternBytes(1000, 1);
  const Bytes changed = PatternBytes(1000, 2);
  const Bytes large = PatternBytes(5 * 1024 * 1024, 3);  // two blocks
  struct Case {
    const char* name;
    const Bytes* before;  // stored under the key first; null: a new key
    const Bytes* now;
    ExistingKey existing;
    bool done;
    bool replaced;
    std::vector<std::string> mkfileScopes;  // of each mkfile sent, in order
  } cases[] = {
      {"new key", nullptr, &first, ExistingKey::kReplace, true, false, {"test-bucket"}},
      {"same content, keep", &first, &first, ExistingKey::kKeep, true, false, {"test-bucket"}},
      {"same content, replace",
       &first,
       &first,
       ExistingKey::kReplace,
       true,
       false,
       {"test-bucket"}},
      {"other content, keep", &first, &changed, ExistingKey::kKeep, false, false, {"test-bucket"}},
      {"other content, replace",
       &first,
       &changed,
       ExistingKey::kReplace,
       true,
       true,
       {"test-bucket", "test-bucket:k.png"}},
      {"two blocks replace one",
       &first,
       &large,
       ExistingKey::kReplace,
       true,
       true,
       {"test-bucket", "test-bucket:k.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    emulator_->ClearLog(true);
    if (c.before != nullptr) {
      ASSERT_TRUE(client_.UploadFileResult(WriteFile("before.bin", *c.before), "k.png").done);
    }
    emulator_->ClearLog();
    const ServiceResult r =
        client_.UploadFileResult(WriteFile("now.bin", *c.now), "k.png", nullptr, c.existing);
    EXPECT_EQ(r.done, c.done) << r.reply;
    EXPECT_EQ(r.replaced, c.replaced);
    if (!c.done) {
      EXPECT_EQ(r.status, 614);
    }
    const std::vector<LoggedRequest> log = Log();
    std::vector<std::string> scopes;
    for (const LoggedRequest& m : OfKind(log, "mkfile")) {
      scopes.push_back(ScopeOf(m.Header("Authorization")));
    }
    EXPECT_EQ(scopes, c.mkfileScopes);
    // The blocks go out once, whatever the mkfile is told.
    EXPECT_EQ(OfKind(log, "mkblk").size(), c.now == &large ? 2u : 1u);
    EXPECT_TRUE(OfKind(log, "stat").empty());
    const Bytes& expected = c.done ? *c.now : *c.before;
    EXPECT_EQ(StoredContent("k.png"), std::string(expected.begin(), expected.end()));
  }
}

// A form does with a key the bucket holds what the resumable upload does: the
// same content is stored again, other content is refused unless replacing is
// allowed, and then the bytes go out once more under a token scoped to the key.
TEST_F(PublishAgainTest, AFormTreatsAKeyTheBucketHoldsAlike) {
  const Bytes first = PatternBytes(1000, 1);
  const Bytes changed = PatternBytes(1000, 2);
  struct Case {
    const char* name;
    const Bytes* before;  // stored under the key first; null: a new key
    const Bytes* now;
    ExistingKey existing;
    bool done;
    bool replaced;
    std::vector<std::string> formScopes;  // of each form sent, in order
  } cases[] = {
      {"new key", nullptr, &first, ExistingKey::kReplace, true, false, {"test-bucket"}},
      {"same content, keep", &first, &first, ExistingKey::kKeep, true, false, {"test-bucket"}},
      {"same content, replace",
       &first,
       &first,
       ExistingKey::kReplace,
       true,
       false,
       {"test-bucket"}},
      {"other content, keep", &first, &changed, ExistingKey::kKeep, false, false, {"test-bucket"}},
      {"other content, replace",
       &first,
       &changed,
       ExistingKey::kReplace,
       true,
       true,
       {"test-bucket", "test-bucket:k.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    emulator_->ClearLog(true);
    if (c.before != nullptr) {
      ASSERT_TRUE(client_.UploadFileResult(WriteFile("before.bin", *c.before), "k.png").done);
    }
    emulator_->ClearLog();
    const ServiceResult r =
        client_.StoreBytesResult(*c.now, "k.png", nullptr, c.existing, "image/png");
    EXPECT_EQ(r.done, c.done) << r.reply;
    EXPECT_EQ(r.replaced, c.replaced);
    if (!c.done) {
      EXPECT_EQ(r.status, 614);
      EXPECT_EQ(r.error, "file exists");
    }
    const std::vector<LoggedRequest> log = Log();
    std::vector<std::string> scopes;
    for (const LoggedRequest& f : OfKind(log, "form")) {
      scopes.push_back(ScopeOf("UpToken " + f.FormField("token")));
    }
    EXPECT_EQ(scopes, c.formScopes);
    EXPECT_EQ(log.size(), scopes.size());  // no stat, no block
    const Bytes& expected = c.done ? *c.now : *c.before;
    EXPECT_EQ(StoredContent("k.png"), std::string(expected.begin(), expected.end()));
  }
}

// The replacing form stored the bytes but every answer to it was lost: the
// stat settles it, and the result says that older content was replaced.
TEST_F(PublishAgainTest, ALostAnswerToTheReplacingFormIsSettledByTheStat) {
  ASSERT_TRUE(client_.UploadFileResult(WriteFile("old.bin", PatternBytes(900, 1)), "k").done);
  emulator_->ClearLog();
  const Bytes now = PatternBytes(900, 2);
  ASSERT_TRUE(emulator_->PlanFailure(R"({"kind":"form","nth":2,"times":4,"action":"lost"})"));
  const ServiceResult r = client_.StoreBytesResult(now, "k", nullptr, ExistingKey::kReplace);
  EXPECT_TRUE(r.done) << r.reply;
  EXPECT_TRUE(r.replaced);
  EXPECT_NE(r.reply.find(EtagOf(now)), Text::npos) << r.reply;
  const std::vector<LoggedRequest> log = Log();
  EXPECT_EQ(OfKind(log, "form").size(), 5u);  // refused once, then lost four times
  EXPECT_EQ(OfKind(log, "stat").size(), 1u);
  EXPECT_EQ(StoredContent("k"), std::string(now.begin(), now.end()));
}

// The replacing mkfile stored the file but its answer was lost: the retry
// finds the blocks joined already, and the stat settles it as for an insert.
TEST_F(PublishAgainTest, ALostAnswerToTheReplacingRequestIsSettledByTheStat) {
  ASSERT_TRUE(client_.UploadFileResult(WriteFile("old.bin", PatternBytes(900, 1)), "k").done);
  emulator_->ClearLog();
  const Bytes now = PatternBytes(900, 2);
  ASSERT_TRUE(emulator_->PlanFailure(R"({"kind":"mkfile","nth":2,"action":"lost"})"));
  const ServiceResult r =
      client_.UploadFileResult(WriteFile("new.bin", now), "k", nullptr, ExistingKey::kReplace);
  EXPECT_TRUE(r.done) << r.reply;
  EXPECT_TRUE(r.replaced);
  EXPECT_NE(r.reply.find(EtagOf(now)), Text::npos) << r.reply;
  const std::vector<LoggedRequest> log = Log();
  EXPECT_EQ(OfKind(log, "mkfile").size(), 3u);
  EXPECT_EQ(OfKind(log, "stat").size(), 1u);
  EXPECT_EQ(StoredContent("k"), std::string(now.begin(), now.end()));
}

class CdnRefreshTest : public StorageTest {
 protected:
  // The links of every refresh the emulator took, request by request.
  std::vector<std::vector<std::string>> Taken() {
    JsonDocument refreshes;
    std::vector<std::vector<std::string>> taken;
    if (!refreshes.Parse(Utf8ToAnsi(emulator_->Refreshes()))) return taken;
    for (int i = 0; i < refreshes.Count("requests"); ++i) {
      const std::string at = "requests[" + std::to_string(i) + "]";
      std::vector<std::string> links;
      for (int j = 0; j < refreshes.Count(at); ++j) links.push_back(refreshes.GetItem(j, at));
      taken.push_back(links);
    }
    return taken;
  }
};

TEST_F(CdnRefreshTest, TheRequestIsSignedOverThePathAndCarriesTheLinksAsJson) {
  const std::vector<Text> links = {"http://cdn.example.com/a_1.png",
                                   Cp936("https://cdn.example.com/图\"1\".png")};
  const std::vector<CdnRefreshResult> results =
      RefreshCdnLinks(client_, emulator_->serviceHost(), links);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].service.done) << results[0].service.reply;
  EXPECT_EQ(results[0].code, 200);
  EXPECT_EQ(results[0].urlSurplusDay, 498);
  EXPECT_EQ(results[0].urls, links);
  EXPECT_EQ(Taken(), (std::vector<std::vector<std::string>>{{links[0], links[1]}}));

  const std::vector<LoggedRequest> log = Log();
  ASSERT_EQ(log.size(), 1u);
  const LoggedRequest& r = log[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/v2/tune/refresh");
  EXPECT_EQ(r.Header("Content-Type"), "application/json");
  EXPECT_EQ(r.Header("Host"), emulator_->hostPort());
  // HMAC-SHA1 over the path and a line feed; the JSON body is not signed.
  const Text sign =
      QiniuClient::UrlSafeBase64(HmacSha1Base64("test-secret-key", "/v2/tune/refresh\n"));
  EXPECT_EQ(r.Header("Authorization"), "QBox test-access-key:" + sign);
}

TEST_F(CdnRefreshTest, MoreThanSixtyLinksGoInGroupsOfSixty) {
  std::vector<Text> links;
  for (int i = 1; i <= 121; ++i) links.push_back("http://cdn.example.com/p_" + std::to_string(i));
  const std::vector<CdnRefreshResult> results =
      RefreshCdnLinks(client_, emulator_->serviceHost(), links);
  ASSERT_EQ(results.size(), 3u);
  const std::vector<std::vector<std::string>> taken = Taken();
  ASSERT_EQ(taken.size(), 3u);
  std::size_t next = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(results[i].service.done);
    EXPECT_EQ(results[i].urls.size(), i < 2 ? 60u : 1u);
    EXPECT_EQ(taken[i].size(), results[i].urls.size());
    for (const std::string& link : taken[i]) EXPECT_EQ(link, links[next++]);
  }
  EXPECT_EQ(results[2].urlSurplusDay, 500 - 121);
  EXPECT_TRUE(RefreshCdnLinks(client_, emulator_->serviceHost(), {}).empty());
}

TEST_F(CdnRefreshTest, AnswersThatRefreshNothingAreReadAsTheyCame) {
  const std::vector<Text> links = {"http://cdn.example.com/a.png"};
  struct Case {
    const char* name;
    int quota;         // what the day's quota has left
    std::string plan;  // a planned failure, or empty
    long long code;
    int status;
    std::size_t requests;  // refresh requests sent
  } cases[] = {
      {"over quota", 0, "", 400034, 200, 1},
      {"another code with HTTP 400", 500,
       R"({"kind":"refresh","action":"status","status":400,"body":"{\"code\":400031,\"error\":\"invalid url\"}"})",
       400031, 400, 1},
      {"busy, then taken", 500, R"({"kind":"refresh","times":2,"action":"status","status":503})",
       200, 200, 3},
      {"no answer", 500, R"({"kind":"refresh","times":4,"action":"drop"})", 0, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    emulator_->ClearLog();
    ASSERT_TRUE(emulator_->SetRefreshQuota(c.quota));
    if (!c.plan.empty()) {
      ASSERT_TRUE(emulator_->PlanFailure(c.plan));
    }
    const std::vector<CdnRefreshResult> results =
        RefreshCdnLinks(client_, emulator_->serviceHost(), links);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].service.done, c.code == 200);
    EXPECT_EQ(results[0].code, c.code);
    EXPECT_EQ(results[0].service.status, c.status);
    EXPECT_EQ(OfKind(Log(), "refresh").size(), c.requests);
    EXPECT_EQ(Taken().size(), c.code == 200 ? 1u : 0u);
  }
}

}  // namespace
}  // namespace tessellon::testing
