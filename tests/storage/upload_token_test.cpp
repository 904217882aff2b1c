#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "codec/text_ops.h"
#include "storage/qiniu_client.h"

namespace tessellon {
namespace {

const char kReturnBody[] =
    "\"returnBody\":\"{\\\"name\\\":\\\"$(fname)\\\",\\\"hash\\\":\\\"$(etag)\\\"}\"";

// Runs the Python checker on a token: its first line says whether Python's HMAC
// agrees with the signature, the rest is the policy the token carries.
struct Checked {
  bool signatureOk = false;
  std::string policy;
};

Checked CheckWithPython(const Text& secretKey, const Text& token) {
  std::string command = "python3 '" TESSELLON_SOURCE_DIR "/tests/storage/check_token.py' '" +
                        secretKey + "' '" + token + "'";
  Checked result;
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
  }
  size_t lineEnd = output.find('\n');
  if (lineEnd == std::string::npos) return result;
  result.signatureOk = output.substr(0, lineEnd) == "signature ok";
  result.policy = output.substr(lineEnd + 1);
  if (!result.policy.empty() && result.policy.back() == '\n') result.policy.pop_back();
  return result;
}

QiniuClient MakeClient() {
  QiniuClient client;
  client.SetAccount("AK123", "SK-secret/456", "img");
  return client;
}

TEST(UploadTokenTest, PolicyAndSignatureCheckOut) {
  struct Case {
    Text key;
    std::string scope;  // as it appears in the policy JSON
  };
  const Case cases[] = {
      {"", "img"},
      {"a/b.png", "img:a/b.png"},
      {"it's.png", "img:it's.png"},
      {"dir\\x.png", "img:dir\\\\x.png"},
      {"\xD6\xD0.png", "img:\xE4\xB8\xAD.png"},  // the key goes to the service in UTF-8
      // A1 is refused by the converter; the 5C after it is a backslash of its own.
      {"\xA1\x5C.png", "img:?\\\\.png"},
  };
  QiniuClient client = MakeClient();
  for (const Case& c : cases) {
    Text token = client.MakeUploadToken(c.key, 1700003600);
    EXPECT_EQ(TextSplit(token, ":").size(), 3u) << token;
    EXPECT_TRUE(TextStartsWith(token, "AK123:")) << token;
    Checked checked = CheckWithPython(client.secretKey(), token);
    EXPECT_TRUE(checked.signatureOk) << token;
    EXPECT_EQ(checked.policy,
              "{\"scope\":\"" + c.scope + "\",\"deadline\":1700003600," + kReturnBody + "}");
  }
}

// An upload that must not replace says so in its policy: with a scope of the
// bucket alone the resumable interface would otherwise replace a key holding
// other content. One allowed to replace carries no insertOnly.
TEST(UploadTokenTest, AnUploadThatMustNotReplaceIsInsertOnly) {
  QiniuClient client = MakeClient();
  const struct {
    Text key;
    ExistingKey existing;
    std::string policy;
  } cases[] = {
      {"", ExistingKey::kKeep,
       "{\"scope\":\"img\",\"deadline\":1700003600,\"insertOnly\":1," + std::string(kReturnBody) +
           "}"},
      {"", ExistingKey::kReplace,
       "{\"scope\":\"img\",\"deadline\":1700003600," + std::string(kReturnBody) + "}"},
      {"a.png", ExistingKey::kReplace,
       "{\"scope\":\"img:a.png\",\"deadline\":1700003600," + std::string(kReturnBody) + "}"},
  };
  for (const auto& c : cases) {
    const Checked checked =
        CheckWithPython(client.secretKey(), client.MakeUploadToken(c.key, 1700003600, c.existing));
    EXPECT_TRUE(checked.signatureOk);
    EXPECT_EQ(checked.policy, c.policy);
  }
}

TEST(UploadTokenTest, DeadlineIsAnHourFromTheUnixTime) {
  using std::chrono::seconds;
  using std::chrono::system_clock;
  QiniuClient client = MakeClient();
  long long before =
      std::chrono::duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
  const std::int64_t now = ConnectionOptions().Now();
  Text token = client.MakeUploadToken();
  long long after =
      std::chrono::duration_cast<seconds>(system_clock::now().time_since_epoch()).count();

  EXPECT_GE(now, before);
  EXPECT_LE(now, after);

  Checked checked = CheckWithPython(client.secretKey(), token);
  EXPECT_TRUE(checked.signatureOk);
  const std::string prefix = "{\"scope\":\"img\",\"deadline\":";
  ASSERT_TRUE(TextStartsWith(checked.policy, prefix)) << checked.policy;
  long long deadline = std::stoll(checked.policy.substr(prefix.size(), 10));
  EXPECT_GE(deadline, before + 3600);
  EXPECT_LE(deadline, after + 3600);
}

TEST(UploadTokenTest, DeadlineIgnoresTheTimeZone) {
  QiniuClient client = MakeClient();
  const char* old = std::getenv("TZ");
  std::string saved = old ? old : "";
  setenv("TZ", "America/Los_Angeles", 1);
  tzset();
  const std::int64_t western = ConnectionOptions().Now();
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  const std::int64_t eastern = ConnectionOptions().Now();
  if (old) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  EXPECT_LE(eastern - western, 1);
}

TEST(UploadTokenTest, UrlSafeBase64) {
  struct Case {
    Text in, out;
  };
  const Case cases[] = {
      {"a+b/c+/==", "a-b_c-_=="},
      {"", ""},
      {"ABC", "ABC"},
      {"++//", "--__"},
  };
  for (const Case& c : cases) EXPECT_EQ(QiniuClient::UrlSafeBase64(c.in), c.out);
}

TEST(UploadTokenTest, ReproducibleWithAFixedDeadline) {
  QiniuClient client = MakeClient();
  EXPECT_EQ(client.MakeUploadToken("", 1700003600), client.MakeUploadToken("", 1700003600));
  EXPECT_NE(client.MakeUploadToken("", 1700003600), client.MakeUploadToken("", 1700003601));
  // A known token, computed independently: pins every byte of the format.
  EXPECT_EQ(client.MakeUploadToken("", 1700003600),
            "AK123:eD7XaW4L88r2NRGCrf9jA98buwo=:"
            "eyJzY29wZSI6ImltZyIsImRlYWRsaW5lIjoxNzAwMDAzNjAwLCJyZXR1cm5Cb2R5Ijoie1wibmFtZVwiOlwiJC"
            "hmbmFtZSlcIixcImhhc2hcIjpcIiQoZXRhZylcIn0ifQ==");
}

}  // namespace
}  // namespace tessellon
