// FormUploadResult against the storage emulator: the multipart layout byte for byte,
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
  const struct { std::string utf8Key; } cases[] = {{"form/a.bin"}, {"长图/切片 2.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8Key);
    emulator_->ClearLog();
    const Text key = Cp936(c.utf8Key);
    const Text token = client_.MakeUploadToken(key);
    const Bytes data = PatternBytes(1000);
    const ServiceResult result = client_.FormUploadResult(token, key, data);
    EXPECT_TRUE(result.done) << result.reply;
    EXPECT_EQ(result.status, 200) << result.reply;
    EXPECT_NE(result.reply.find("\"name\":\"" + key + "\""), Text::npos) << result.reply;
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
  ServiceResult result = client_.FormUploadResult("nobody:x:y", "k", PatternBytes(10));
  EXPECT_FALSE(result.done);
  EXPECT_EQ(result.status, 401);
  EXPECT_EQ(result.reply, "{\"error\":\"bad token\"}");
  // A token for another key.
  result = client_.FormUploadResult(client_.MakeUploadToken("other"), "k", PatternBytes(10));
  EXPECT_FALSE(result.done);
  EXPECT_EQ(result.status, 403);
  EXPECT_EQ(result.reply, "{\"error\":\"key doesn't match with scope\"}");
}

// Every draw lands in its range, read as signed 32-bit values; a range that
// wraps to width 0 draws from the generator's 15 bits above `low`.
TEST(RandomLettersTest, DrawsStayInTheirRanges) {
  const struct {
    std::int32_t low;
    std::int32_t high;
    std::int64_t first;  // the values allowed, inclusive
    std::int64_t last;
  } cases[] = {
      {7, 7, 7, 7},           {97, 122, 97, 122},    {-2, 2, -2, 2},
      {0, 0x7FFF, 0, 0x7FFF}, {5, 4, 5, 5 + 0x7FFF},
  };
  for (const auto& c : cases) {
    for (int i = 0; i < 200; ++i) {
      const std::uint32_t v = RandomInRange(c.low, c.high);
      const std::int64_t value =
          c.low <= c.high ? std::int64_t{static_cast<std::int32_t>(v)} : std::int64_t{v};
      ASSERT_GE(value, c.first) << c.low << ".." << c.high;
      ASSERT_LE(value, c.last) << c.low << ".." << c.high;
    }
  }
}

// Boundaries are lowercase letters of the asked length, and they vary from one
// form upload to the next.
TEST(RandomLettersTest, LettersOfTheAskedLength) {
  std::set<std::string> boundaries;
  std::set<char> seen;
  for (int i = 0; i < 50; ++i) {
    const Text letters = RandomLetters(10);
    ASSERT_EQ(letters.size(), 10u);
    for (char c : letters) ASSERT_TRUE(c >= 'a' && c <= 'z') << letters;
    seen.insert(letters.begin(), letters.end());
    boundaries.insert(letters);
  }
  EXPECT_GT(boundaries.size(), 1u);
  EXPECT_GT(seen.size(), 5u);  // not stuck on a letter or two
  EXPECT_EQ(RandomLetters(0), "");
  EXPECT_EQ(RandomLetters(-3), "");
}

}  // namespace
}  // namespace tessellon::testing
