// FormUpload against the storage emulator: the multipart layout byte for byte,
// the boundary and Content-Length; and the random letters behind the boundary.

#include <set>
#include <string>

#include "codec/base64.h"
#include "storage/random_letters.h"
#include "tests/storage/storage_fixture.h"

namespace tessellon::testing {
namespace {

using FormUploadTest = StorageTest;

std::string ExpectedHead(const std::string& boundary, const std::string& key,
                         const std::string& token) {
  return "--" + boundary + "\r\nContent-Disposition:       form-data; name=\"key\"\r\n\r\n" + key +
         "\r\n--" + boundary + "\r\nContent-Disposition: form-data; name=\"token\"\r\n\r\n" +
         token + "\r\n--" + boundary +
         "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + key +
         "\"\r\nContent-Type: multipart/form-data\r\n\r\n";
}

TEST_F(FormUploadTest, BodyLayoutBoundaryAndLength) {
  const struct {
    std::string utf8Key;
  } cases[] = {{"form/a.bin"}, {"长图/切片 2.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8Key);
    emulator_->ClearLog();
    const Text key = Cp936(c.utf8Key);
    const Text token = client_.MakeUploadToken(key);
    const Bytes data = PatternBytes(1000);
    int status = 0;
    const Text reply = client_.FormUpload(token, key, data, &status);
    EXPECT_EQ(status, 200) << reply;
    EXPECT_NE(reply.find("\"name\":\"" + key + "\""), Text::npos) << reply;
    std::string stored;
    ASSERT_TRUE(emulator_->Fetch(c.utf8Key, &stored));
    EXPECT_TRUE(stored == std::string(data.begin(), data.end()));

    const std::vector<LoggedRequest> log = Log();
    ASSERT_EQ(log.size(), 1u);
    const LoggedRequest& r = log[0];
    EXPECT_EQ(r.path, "/");
    const std::string contentType = r.Header("Content-Type");
    const std::string prefix = "multipart/form-data; boundary=";
    ASSERT_EQ(contentType.substr(0, prefix.size()), prefix);
    const std::string boundary = contentType.substr(prefix.size());
    ASSERT_EQ(boundary.size(), 10u);
    for (char ch : boundary) EXPECT_TRUE(ch >= 'a' && ch <= 'z') << boundary;

    const std::string head = ExpectedHead(boundary, c.utf8Key, token);
    const std::string tail = "\r\n--" + boundary + "--";
    EXPECT_EQ(r.Header("Content-Length"), std::to_string(head.size() + 1000 + 16));
    Bytes body(head.begin(), head.end());
    body.insert(body.end(), data.begin(), data.end());
    body.insert(body.end(), tail.begin(), tail.end());
    EXPECT_EQ(r.bodyBase64, Base64Encode(body));
    const std::string host = emulator_->hostPort();
    EXPECT_EQ(r.headers, WithDefaultHeaders({{"Host", host},
                                             {"Content-Type", contentType},
                                             {"Content-Length", std::to_string(body.size())}},
                                            "http://" + host + "/"));
  }
}

TEST_F(FormUploadTest, RefusalsComeBackAsTheReply) {
  int status = 0;
  Text reply = client_.FormUpload("nobody:x:y", "k", PatternBytes(10), &status);
  EXPECT_EQ(status, 401);
  EXPECT_EQ(reply, "{\"error\":\"bad token\"}");
  // A token for another key.
  reply = client_.FormUpload(client_.MakeUploadToken("other"), "k", PatternBytes(10), &status);
  EXPECT_EQ(status, 403);
  EXPECT_EQ(reply, "{\"error\":\"key doesn't match with scope\"}");
}

TEST(RandomLettersTest, LettersAndRanges) {
  std::set<std::string> boundaries;
  for (int i = 0; i < 50; ++i) {
    const Text letters = RandomLetters(10);
    ASSERT_EQ(letters.size(), 10u);
    for (char c : letters) ASSERT_TRUE(c >= 'a' && c <= 'z') << letters;
    boundaries.insert(letters);
  }
  EXPECT_GT(boundaries.size(), 1u);
  EXPECT_EQ(RandomLetters(0), "");
  EXPECT_EQ(RandomLetters(-3), "");
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(RandomInRange(7, 7), 7u);
    const std::uint32_t v = RandomInRange(-2, 2);
    EXPECT_TRUE(v <= 2u || v >= 0xFFFFFFFEu) << v;
  }
  // A range that wraps to width zero does not divide by zero.
  RandomInRange(5, 4);
}

}  // namespace
}  // namespace tessellon::testing
