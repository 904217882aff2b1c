#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "codec/text_ops.h"
#include "storage/qiniu_client.h"
#include "tests/support/test_folders.h"

namespace tessellon {
namespace {

const char kReturnBody[] =
    "\"returnBody\":\"{\\\"name\\\":\\\"$(fname)\\\",\\\"hash\\\":\\\"$(etag)\\\"}\"";

// The checker below is python3, a program of the build machine: the Windows build's
// tests, run under Wine, cannot start it through popen, and skip the checks that need it.
#ifdef _WIN32
constexpr bool kPythonRuns = false;
#else
constexpr bool kPythonRuns = true;
#endif
constexpr char kNoPython[] = "python3 cannot be started from a Windows test program under Wine";

// Runs the Python checker once on a table of tokens: for each, whether Python's
// HMAC agrees with the signature, and the policy the token carries. One process
// for the whole table, so a table costs one interpreter start.
struct Checked {
  bool signatureOk = false;
  std::string policy;
};

std::vector<Checked> CheckWithPython(const Text& secretKey, const std::vector<Text>& tokens) {
  // The tokens go in through a file: popen gives one direction only.
  std::string input = (std::filesystem::temp_directory_path() / "tessellon_tokens_XXXXXX").string();
  const int fd = mkstemp(input.data());
  if (fd < 0) return {};
  std::string lines;
  for (const Text& token : tokens) lines += secretKey + "\t" + token + "\n";
  const bool written = write(fd, lines.data(), lines.size()) == static_cast<ssize_t>(lines.size());
  close(fd);
  std::string output;
  const std::string command =
      "python3 '" + testing::SourceFolder() + "/tests/storage/check_token.py' < '" + input + "'";
  if (FILE* pipe = written ? popen(command.c_str(), "r") : nullptr) {
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
  }
  unlink(input.c_str());
  std::vector<Checked> results;
  for (size_t start = 0, end; (end = output.find('\n', start)) != std::string::npos;
       start = end + 1) {
    const std::string line = output.substr(start, end - start);
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    results.push_back({line.substr(0, tab) == "signature ok", line.substr(tab + 1)});
  }
  return results;
}

Checked CheckWithPython(const Text& secretKey, const Text& token) {
  std::vector<Checked> results = CheckWithPython(secretKey, std::vector<Text>{token});
  return results.size() == 1 ? results[0] : Checked();
}

QiniuClient MakeClient() {
  QiniuClient client;
  client.SetAccount("AK123", "SK-secret/456", "img");
  return client;
}

TEST(UploadTokenTest, PolicyAndSignatureCheckOut) {
  if (!kPythonRuns) GTEST_SKIP() << kNoPython;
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
  std::vector<Text> tokens;
  for (const Case& c : cases) tokens.push_back(client.MakeUploadToken(c.key, 1700003600));
  const std::vector<Checked> checked = CheckWithPython(client.secretKey(), tokens);
  ASSERT_EQ(checked.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Text& token = tokens[i];
    EXPECT_EQ(TextSplit(token, ":").size(), 3u) << token;
    EXPECT_TRUE(TextStartsWith(token, "AK123:")) << token;
    EXPECT_TRUE(checked[i].signatureOk) << token;
    EXPECT_EQ(checked[i].policy,
              "{\"scope\":\"" + cases[i].scope + "\",\"deadline\":1700003600," + kReturnBody + "}");
  }
}

// An upload that must not replace says so in its policy: with a scope of the
// bucket alone the resumable interface would otherwise replace a key holding
// other content. One allowed to replace carries no insertOnly.
TEST(UploadTokenTest, AnUploadThatMustNotReplaceIsInsertOnly) {
  if (!kPythonRuns) GTEST_SKIP() << kNoPython;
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
  std::vector<Text> tokens;
  for (const auto& c : cases)
    tokens.push_back(client.MakeUploadToken(c.key, 1700003600, c.existing));
  const std::vector<Checked> checked = CheckWithPython(client.secretKey(), tokens);
  ASSERT_EQ(checked.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_TRUE(checked[i].signatureOk) << tokens[i];
    EXPECT_EQ(checked[i].policy, cases[i].policy);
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

  if (!kPythonRuns) GTEST_SKIP() << kNoPython;
  Checked checked = CheckWithPython(client.secretKey(), token);
  EXPECT_TRUE(checked.signatureOk);
  const std::string prefix = "{\"scope\":\"img\",\"deadline\":";
  ASSERT_TRUE(TextStartsWith(checked.policy, prefix)) << checked.policy;
  long long deadline = std::stoll(checked.policy.substr(prefix.size(), 10));
  EXPECT_GE(deadline, before + 3600);
  EXPECT_LE(deadline, after + 3600);
}

TEST(UploadTokenTest, DeadlineIgnoresTheTimeZone) {
#ifdef _WIN32
  GTEST_SKIP() << "the time zones are named as in the tz database, which Windows' C runtime "
                  "does not read";
#else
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
#endif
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
