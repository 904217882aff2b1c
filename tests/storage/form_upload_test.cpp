// FormUploadResult against the storage emulator: the multipart layout byte for byte,
// the boundary and Content-Length; FormUploadBytesResult's file part and the
// type it declares, and which interface StoreBytesResult chooses; and the
// random letters behind the boundary.

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "codec/base64.h"
#include "storage/etag.h"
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

// The MIME type the emulator keeps for `key` (UTF-8, without backslashes);
// empty when it holds none. Read from the emulator's compact JSON, which
// escapes a quote in a key and a line break in a type.
std::string StoredMimeType(const EmulatorProcess& emulator, const std::string& key) {
  std::string quotedKey = "\"";
  for (const char c : key) quotedKey += c == '"' ? std::string("\\\"") : std::string(1, c);
  quotedKey += "\":{";
  const std::string objects = emulator.Objects();
  const std::size_t at = objects.find(quotedKey);
  if (at == std::string::npos) return "";
  const std::string field = "\"mimeType\":\"";
  const std::size_t start = objects.find(field, at) + field.size();
  std::string type = objects.substr(start, objects.find('"', start) - start);
  for (std::size_t n; (n = type.find("\\n")) != std::string::npos;) type.replace(n, 2, "\n");
  return type;
}

// The file part goes out typed as declared, under the key's name with what
// would end the quoted name escaped; the service stores the type. A type that
// cannot travel in a part header is not declared.
TEST_F(FormUploadTest, BytesGoInOneRequestWithTheDeclaredType) {
  const struct {
    std::string utf8Key;
    Text mimeType;
    std::string partType;  // the file part's Content-Type, and the type stored
    std::string filename;  // as the file part names it
  } cases[] = {
      {"strip_1.webp", "image/webp", "image/webp", "strip_1.webp"},
      {"strip_2.png", "", "application/octet-stream", "strip_2.png"},
      {"strip_3.png", "image/png\r\nX-Evil: 1", "application/octet-stream", "strip_3.png"},
      {"长图\"1\".png", "image/png", "image/png", "长图%221%22.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8Key);
    emulator_->ClearLog(true);
    const Bytes data = PatternBytes(2000, 4);
    const ServiceResult result = client_.FormUploadBytesResult(data, Cp936(c.utf8Key), nullptr,
                                                               ExistingKey::kKeep, c.mimeType);
    EXPECT_TRUE(result.done) << result.reply;
    EXPECT_EQ(result.status, 200);
    EXPECT_FALSE(result.replaced);
    EXPECT_NE(result.reply.find(EtagOf(data)), Text::npos) << result.reply;

    const std::vector<LoggedRequest> log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, "form");
    const std::string body = log[0].Body();
    const std::string filePart = "Content-Disposition: form-data; name=\"file\"; filename=\"" +
                                 c.filename + "\"\r\nContent-Type: " + c.partType + "\r\n\r\n" +
                                 std::string(data.begin(), data.end()) + "\r\n--";
    EXPECT_NE(body.find(filePart), std::string::npos) << body.substr(0, 400);
    std::string stored;
    ASSERT_TRUE(emulator_->Fetch(c.utf8Key, &stored));
    EXPECT_TRUE(stored == std::string(data.begin(), data.end()));
    EXPECT_EQ(StoredMimeType(*emulator_, c.utf8Key), c.partType);
  }
}

// Up to kFormUploadLimit bytes go in one form; larger objects, and a type a
// part header cannot carry, through the resumable interface, whose path
// carries the type in Base64.
TEST_F(FormUploadTest, StoreBytesChoosesTheFormForSmallObjects) {
  const struct {
    const char* name;
    std::int64_t size;
    Text mimeType;
    std::vector<std::string> kinds;  // the requests sent, in order
    std::string storedType;
  } cases[] = {
      {"empty", 0, "image/png", {"form"}, "image/png"},
      {"small", 1000, "image/webp", {"form"}, "image/webp"},
      {"at the limit", kFormUploadLimit, "image/jpeg", {"form"}, "image/jpeg"},
      {"over the limit",
       kFormUploadLimit + 1,
       "image/jpeg",
       {"mkblk", "mkblk", "mkfile"},
       "image/jpeg"},
      {"a type with a line break", 1000, "image/png\nx", {"mkblk", "mkfile"}, "image/png\nx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    emulator_->ClearLog(true);
    const Bytes data = PatternBytes(c.size, 6);
    std::vector<int> told;
    const ServiceResult result = client_.StoreBytesResult(
        data, "chosen.bin", [&](int percent) { told.push_back(percent); }, ExistingKey::kKeep,
        c.mimeType);
    EXPECT_TRUE(result.done) << result.reply;
    std::vector<std::string> kinds;
    for (const LoggedRequest& r : Log()) kinds.push_back(r.kind);
    EXPECT_EQ(kinds, c.kinds);
    std::string stored;
    ASSERT_TRUE(emulator_->Fetch("chosen.bin", &stored));
    EXPECT_TRUE(stored == std::string(data.begin(), data.end()));
    EXPECT_EQ(StoredMimeType(*emulator_, "chosen.bin"), c.storedType);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), c.size == 0 ? 0 : 100);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
  }
}

// Over a slow link the percentage moves while the form's bytes go out, never
// back, and reaches 100 once they are all out and stored.
TEST(FormUploadProgressTest, ThePercentageMovesAsTheBytesGoOut) {
  // 2 MB/s: the form's 4 MiB take about two seconds to be read.
  const EmulatorProcess emulator(EmulatorAccount(), nullptr, {"--read-rate", "2000000"});
  ASSERT_TRUE(emulator.running());
  QiniuClient client;
  const EmulatorAccount& a = emulator.account();
  client.SetAccount(a.accessKey, a.secretKey, a.bucket, emulator.serviceHost());
  client.SetManagementHosts(emulator.serviceHost(), emulator.serviceHost());
  const Bytes data = PatternBytes(kFormUploadLimit, 8);
  std::vector<int> told;
  const ServiceResult result =
      client.StoreBytesResult(data, "slow.png", [&](int percent) { told.push_back(percent); });
  EXPECT_TRUE(result.done) << result.reply;
  const std::vector<LoggedRequest> log = ParseLog(emulator.Log());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].kind, "form");
  ASSERT_FALSE(told.empty());
  EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
  EXPECT_EQ(std::adjacent_find(told.begin(), told.end()), told.end());  // each told once
  EXPECT_EQ(told.back(), 100);
  // Told on the way, not only at the end.
  const auto between =
      std::count_if(told.begin(), told.end(), [](int p) { return p > 0 && p < 100; });
  EXPECT_GE(between, 5) << told.size();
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
