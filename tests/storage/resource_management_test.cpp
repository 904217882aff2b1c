// DeleteFileResult, ListFilesResult and MakeAccessToken against the storage emulator, which
// verifies the signature of every request independently.

#include <string>

#include "codec/base64.h"
#include "codec/percent_encode.h"
#include "tests/storage/storage_fixture.h"

namespace tessellon::testing {
namespace {

// Shares StorageTest's running emulator and client_, and adds only the exact header list a
// management request should carry, so tests compare whole header lists, order included, instead of
// single headers.
class ResourceManagementTest : public StorageTest {
 protected:
  // Every header line of a management request for `path`, in order: the
  // composed ones, the defaults, and the empty body's length.
  HeaderLines ManagementHeaders(const std::string& path) const {
    // The emulator's host and port feed both the Host header and the URL given to
    // WithDefaultHeaders, so the expected lines follow whatever port the emulator bound.
    const std::string host = emulator_->hostPort();
    // The token is signed over the path alone, so the equality checks below hold only while delete
    // and list requests sign no body.
    HeaderLines lines =
        WithDefaultHeaders({{"Host", host},
                            {"Content-Type", "application/x-www-form-urlencoded"},
                            {"Authorization", "QBox " + client_.MakeAccessToken(path)}},
                           "http://" + host + path);
    // Content-Length comes after the default headers because the logged lines are compared in
    // order; placed earlier, every equality would fail.
    lines.emplace_back("Content-Length", "0");
    return lines;
  }
};

// Needs no emulator: the token depends only on the keys, the path and the body, so fixed inputs
// must give fixed tokens.
TEST(AccessTokenTest, SignsPathLineFeedAndBody) {
  // Signatures computed with Python's hmac module.
  QiniuClient client;
  client.SetAccount("ak", "test-secret-key", "b");
  // With no body, what is signed is the path and a line feed; the token is the access key, a colon
  // and the URL-safe base64 of the signature.
  EXPECT_EQ(client.MakeAccessToken("/delete/YjprZXk="), "ak:DZEHPDU9T9aigTezTLylv0_hKcQ=");
  // The second argument is a body, signed after the path's line feed.
  EXPECT_EQ(client.MakeAccessToken("/p", "a=1"), "ak:LUyR23vHNiOCy5zR4jfEOQCxc9Y=");
}

TEST_F(ResourceManagementTest, DeleteRemovesTheObjectAndTellsAMissingOne) {
  // The key is written in UTF-8 and handed to the client through Cp936; the emulator stores and
  // logs it as UTF-8, so Fetch and the expected path use utf8Key.
  const std::string utf8Key = "目录/删除我.png";
  Text reply;
  ASSERT_TRUE(
      client_.UploadFile(WriteFile("x.png", PatternBytes(100)), Cp936(utf8Key), reply, nullptr));
  // Clearing after the upload leaves only the delete in the log, so the size check below counts it
  // alone.
  emulator_->ClearLog();

  const Text key = Cp936(utf8Key);
  ServiceResult result = client_.DeleteFileResult(key);
  EXPECT_TRUE(result.done);
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(result.reply, "{}");
  std::string stored;
  // Fetch failing shows the object is gone, not only that the service answered 200.
  EXPECT_FALSE(emulator_->Fetch(utf8Key, &stored));

  const std::vector<LoggedRequest> log = Log();
  ASSERT_EQ(log.size(), 1u);
  // The entry is the bucket and the UTF-8 key joined by a colon, base64-encoded and then made
  // URL-safe.
  const std::string entry = "test-bucket:" + utf8Key;
  const std::string path =
      "/delete/" + QiniuClient::UrlSafeBase64(Base64Encode(Bytes(entry.begin(), entry.end())));
  EXPECT_EQ(log[0].path, path);
  EXPECT_EQ(log[0].method, "POST");
  EXPECT_EQ(log[0].bodyLength, 0);
  EXPECT_EQ(log[0].headers, ManagementHeaders(path));

  // Again: the service says the key is missing, with its own status.
  result = client_.DeleteFileResult(key);
  // A missing key gives done false with the service's own status and JSON error, unlike status 0
  // when nothing answers.
  EXPECT_FALSE(result.done);
  EXPECT_EQ(result.status, 612);
  EXPECT_EQ(result.reply, "{\"error\":\"no such file or directory\"}");

  // A wrong secret key is refused.
  QiniuClient wrong = client_;
  wrong.SetAccount(client_.accessKey(), "wrong", client_.bucket(), client_.uploadHost());
  // The management hosts are set again after SetAccount so the copy's delete still goes to the
  // emulator.
  wrong.SetManagementHosts(client_.resourceHost(), client_.listingHost());
  // Key "k" need not exist: the signature is refused first, giving 401 rather than 612.
  result = wrong.DeleteFileResult("k");
  EXPECT_EQ(result.reply, "{\"error\":\"bad token\"}");
  EXPECT_EQ(result.status, 401);
}

TEST_F(ResourceManagementTest, ListSendsEveryParameterAndSignsTheQuery) {
  Text reply;
  for (const char* key : {"list/a.png", "list/b.png", "other/c.png"}) {
    ASSERT_TRUE(client_.UploadFile(WriteFile("f", PatternBytes(7)), key, reply, nullptr));
  }
  emulator_->ClearLog();

  struct Case {
    Text marker;
    int limit;
    Text prefix;
    Text delimiter;
    std::string query;
  };
  // Limits 0 and -5 both go out as 1000; every parameter is sent even when empty, and '/', '=', '
  // ' and even '_' are percent-encoded.
  const std::vector<Case> cases = {
      {"", 0, "", "", "/list?bucket=test-bucket&marker=&limit=1000&prefix=&delimiter="},
      {"", -5, "", "", "/list?bucket=test-bucket&marker=&limit=1000&prefix=&delimiter="},
      {"", 1, "list/", "", "/list?bucket=test-bucket&marker=&limit=1&prefix=list%2F&delimiter="},
      {"", 10, "", "/", "/list?bucket=test-bucket&marker=&limit=10&prefix=&delimiter=%2F"},
      {"eyJrIjoiYSJ9=", 2, "a b", "_",
       "/list?bucket=test-bucket&marker=eyJrIjoiYSJ9%3D&limit=2&prefix=a%20b&delimiter=%5F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    emulator_->ClearLog();
    const ServiceResult result = client_.ListFilesResult(c.marker, c.limit, c.prefix, c.delimiter);
    EXPECT_TRUE(result.done) << result.reply;
    EXPECT_EQ(result.status, 200) << result.reply;
    const std::vector<LoggedRequest> log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].path, c.query);
    // Signing the path with its query means the token covers every parameter, so a change to one
    // parameter changes the Authorization line.
    EXPECT_EQ(log[0].headers, ManagementHeaders(c.query));
  }

  // The whole listing, one page at a time with the marker of the reply.
  reply = client_.ListFilesResult("", 0, "", "").reply;
  for (const char* key : {"list/a.png", "list/b.png", "other/c.png"}) {
    EXPECT_NE(reply.find(std::string("\"key\":\"") + key + "\""), Text::npos) << reply;
  }
  JsonDocument page;
  // Limit 1 under "list/" returns a.png and a marker; passing that marker back returns the next
  // key, b.png.
  ASSERT_TRUE(page.Parse(client_.ListFilesResult("", 1, "list/", "").reply));
  EXPECT_EQ(page.GetValue("items[0].key"), "list/a.png");
  const Text marker = page.GetValue("marker");
  ASSERT_FALSE(marker.empty());
  ASSERT_TRUE(page.Parse(client_.ListFilesResult(marker, 1, "list/", "").reply));
  EXPECT_EQ(page.GetValue("items[0].key"), "list/b.png");
  // Delimiter "/" folds the three keys into the common prefixes "list/" and "other/", read back as
  // their JSON text.
  ASSERT_TRUE(page.Parse(client_.ListFilesResult("", 0, "", "/").reply));
  EXPECT_EQ(page.GetValue("commonPrefixes", true), "[\"list/\",\"other/\"]");
}

TEST_F(ResourceManagementTest, ChinesePrefixTravelsAsPercentEncodedUtf8) {
  Text reply;
  ASSERT_TRUE(
      client_.UploadFile(WriteFile("f", PatternBytes(7)), Cp936("图/一.png"), reply, nullptr));
  emulator_->ClearLog();
  // Both arguments go in as code page 936; for example 图/ leaves as %E5%9B%BE%2F and 二 as
  // %E4%BA%8C.
  const ServiceResult result = client_.ListFilesResult("", 0, Cp936("图/"), Cp936("二"));
  EXPECT_EQ(result.status, 200) << result.reply;
  // The reply is searched for Cp936 text because the key comes back in code page 936.
  EXPECT_NE(result.reply.find(Cp936("\"key\":\"图/一.png\"")), Text::npos) << result.reply;
  // Prefix and delimiter go out as their UTF-8 bytes, percent-encoded.
  const std::vector<LoggedRequest> log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].path,
            "/list?bucket=test-bucket&marker=&limit=1000&prefix=%E5%9B%BE%2F&delimiter=%E4%BA%8C");
}

TEST_F(ResourceManagementTest, NoServiceGivesStatusZero) {
  QiniuClient nowhere = client_;
  // UnusedPort gives a port nothing listens on, so both management requests fail to connect.
  const std::string host = "http://127.0.0.1:" + std::to_string(UnusedPort());
  nowhere.SetManagementHosts(host, host);
  ServiceResult result = nowhere.DeleteFileResult("k");
  // With no connection there is neither reply nor status, which tells this case from any answer of
  // the service.
  EXPECT_EQ(result.reply, "");
  EXPECT_EQ(result.status, 0);
  result = nowhere.ListFilesResult("", 0, "", "");
  EXPECT_EQ(result.reply, "");
  EXPECT_EQ(result.status, 0);
}

}  // namespace
}  // namespace tessellon::testing

namespace tessellon::testing {
namespace {

// One batch request deletes many keys; each key gets the service's own
// answer, and the whole is done as long as the answers came (200 or 298).
TEST_F(ResourceManagementTest, BatchDeleteAnswersEachKey) {
  Text reply;
  const std::string chinese = "批量/删除.png";
  for (const std::string& key : {std::string("b/1.png"), chinese}) {
    ASSERT_TRUE(client_.UploadFile(WriteFile("f", PatternBytes(20)), Cp936(key), reply, nullptr));
  }
  emulator_->ClearLog();
  std::vector<BatchAnswer> answers;
  ServiceResult result =
      client_.BatchDeleteResult({"b/1.png", Cp936(chinese), "b/none.png"}, &answers);
  EXPECT_TRUE(result.done);
  EXPECT_EQ(result.status, 298);
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0].code, 200);
  EXPECT_EQ(answers[1].code, 200);
  // Each key's own failure is reported in its answer: code 612 with the service's error text.
  EXPECT_EQ(answers[2].code, 612);
  EXPECT_EQ(answers[2].error, "no such file or directory");
  std::string stored;
  EXPECT_FALSE(emulator_->Fetch(chinese, &stored));

  // The body: one percent-encoded op for each key, signed with the path.
  const std::vector<LoggedRequest> log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].path, "/batch");
  auto op = [](const std::string& utf8Key) {
    const std::string entry = "test-bucket:" + utf8Key;
    return "op=" + PercentEncode("/delete/" + QiniuClient::UrlSafeBase64(
                                                  Base64Encode(Bytes(entry.begin(), entry.end()))),
                                 true);
  };
  // The ops are joined by "&" in the order the keys were given, and the answers come back in that
  // order.
  const Text body = op("b/1.png") + "&" + op(chinese) + "&" + op("b/none.png");
  EXPECT_EQ(body.substr(0, 15), "op=%2Fdelete%2F");
  EXPECT_EQ(log[0].bodyBase64, Base64Encode(Bytes(body.begin(), body.end())));
  // Unlike a single delete, the batch signs both the path and its non-empty body.
  EXPECT_EQ(log[0].Header("Authorization"), "QBox " + client_.MakeAccessToken("/batch", body));

  // Every answer 200: the status is too.
  ASSERT_TRUE(client_.UploadFile(WriteFile("f", PatternBytes(20)), "b/2.png", reply, nullptr));
  result = client_.BatchDeleteResult({"b/2.png"}, &answers);
  EXPECT_TRUE(result.done);
  EXPECT_EQ(result.status, 200);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].code, 200);

  // Nothing, or more than a request may carry, is not sent.
  emulator_->ClearLog();
  // An empty list stops before sending with kUnusableKey.
  result = client_.BatchDeleteResult({}, &answers);
  EXPECT_EQ(result.stopped, ClientStop::kUnusableKey);
  // One key more than kMaxBatchOperations is refused the same way; the empty log shows neither
  // call sent anything, and answers from the earlier call are cleared.
  result = client_.BatchDeleteResult(std::vector<Text>(kMaxBatchOperations + 1, "k"), &answers);
  EXPECT_EQ(result.stopped, ClientStop::kUnusableKey);
  EXPECT_TRUE(answers.empty());
  EXPECT_TRUE(Log().empty());

  // A whole batch refused: nothing is known of any key.
  ASSERT_TRUE(emulator_->PlanFailure(R"({"kind":"batch","action":"status","status":401})"));
  // When the whole request is refused with 401, no per-key answer exists, so answers stays empty
  // and done is false.
  result = client_.BatchDeleteResult({"b/1.png"}, &answers);
  EXPECT_FALSE(result.done);
  EXPECT_EQ(result.status, 401);
  EXPECT_TRUE(answers.empty());
}

}  // namespace
}  // namespace tessellon::testing
