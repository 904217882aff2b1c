// A user's certificate file is read whole before it is trusted: every PEM
// block must decode, and only certificates go into the bundle, after the
// system's.

#include "http/certificate_bundle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/scoped_variable.h"
#include "tests/support/test_certificate.h"

namespace tessellon {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// `pem` with CR LF line ends.
std::string WithCrLf(const std::string& pem) {
  std::string out;
  for (char c : pem) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

class CertificateBundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!first_.made() || !second_.made()) GTEST_SKIP() << "openssl could not make a certificate";
    folder_ = fs::path(first_.certFile()).parent_path();
  }

  fs::path Write(const std::string& name, const std::string& content) {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  testing::TestCertificate first_;
  testing::TestCertificate second_;
  fs::path folder_;
};

TEST_F(CertificateBundleTest, EveryBlockMustDecodeAndTheDamagedOneIsNamed) {
  const std::string a = Read(first_.certFile());
  const std::string b = Read(second_.certFile());
  const std::string key = Read(first_.keyFile());
  // A copy cut off part way through its base64 lines, as an interrupted
  // download leaves it.
  const std::string cutOff = b.substr(0, b.size() / 2);
  // Lines lost from the middle, the END line still there.
  const std::string shortened = b.substr(0, 40) + b.substr(b.size() - 60);
  const std::string notBase64 = "-----BEGIN CERTIFICATE-----\n@@@@\n-----END CERTIFICATE-----\n";
  const std::string keyCutOff = key.substr(0, key.size() / 2);

  struct Case {
    const char* label;
    std::string content;
    BundleProblem problem;
    int block;
    std::string certificates;  // what the bundle holds after the system's, when usable
  } cases[] = {
      {"one certificate", a, BundleProblem::kNone, 0, a},
      {"two certificates", a + b, BundleProblem::kNone, 0, a + b},
      {"CR LF line ends", WithCrLf(a), BundleProblem::kNone, 0, WithCrLf(a)},
      {"words around the blocks", "issuer one\n" + a + "\nissuer two\n" + b, BundleProblem::kNone,
       0, a + b},
      {"the last line not ended", a.substr(0, a.size() - 1), BundleProblem::kNone, 0, a},
      {"a key beside the certificate is left out", key + a, BundleProblem::kNone, 0, a},
      {"the second certificate cut off", a + cutOff, BundleProblem::kDamagedBlock, 2, ""},
      {"the first cut off, the second whole", cutOff + a, BundleProblem::kDamagedBlock, 1, ""},
      {"lines lost inside the second", a + shortened, BundleProblem::kDamagedBlock, 2, ""},
      {"a block that is not base64", notBase64 + a, BundleProblem::kDamagedBlock, 1, ""},
      {"a key cut off before the certificate", keyCutOff + a + b, BundleProblem::kDamagedBlock, 1,
       ""},
      {"a third block cut off after a key", a + key + cutOff, BundleProblem::kDamagedBlock, 3, ""},
      {"only a key", key, BundleProblem::kNoCertificate, 0, ""},
      {"only a key, cut off", keyCutOff, BundleProblem::kNoCertificate, 0, ""},
      {"an empty file", "", BundleProblem::kNoCertificate, 0, ""},
      {"a marker inside a line", "see -----BEGIN CERTIFICATE----- here\n",
       BundleProblem::kNoCertificate, 0, ""},
  };
  const std::string system = "# the system's certificates\n";
  testing::ScopedVariable systemFile("SSL_CERT_FILE", Write("system.crt", system).string());
  for (const Case& c : cases) {
    BundleFault fault;
    fault.block = -1;
    const std::optional<Bytes> bundle =
        BundleWithSystemCertificates(Write("user.pem", c.content), &fault);
    EXPECT_EQ(fault.problem, c.problem) << c.label;
    EXPECT_EQ(fault.block, c.block) << c.label;
    EXPECT_EQ(bundle.has_value(), c.problem == BundleProblem::kNone) << c.label;
    if (bundle) {
      EXPECT_EQ(std::string(bundle->begin(), bundle->end()), system + c.certificates) << c.label;
    }
  }
}

TEST_F(CertificateBundleTest, AFileThatIsNotThereOrNotAFileIsNamedSo) {
  BundleFault fault;
  EXPECT_FALSE(BundleWithSystemCertificates(folder_ / "missing.pem", &fault));
  EXPECT_EQ(fault.problem, BundleProblem::kMissing);
  EXPECT_FALSE(BundleWithSystemCertificates(folder_, &fault));
  EXPECT_EQ(fault.problem, BundleProblem::kUnreadable);
}

// The system's part is SSL_CERT_FILE's when it is set, libcurl's own file
// otherwise; one that is missing or empty counts as absent, and a bundle is
// still made of the user's certificates alone.
TEST_F(CertificateBundleTest, TheSystemsFileIsTheVariablesOrLibcurls) {
  const std::string a = Read(first_.certFile());
  const fs::path user = Write("user.pem", a);
  const fs::path empty = Write("empty.crt", "");
  {
    testing::ScopedVariable unset("SSL_CERT_FILE", std::nullopt);
    const fs::path builtIn = SystemCertificateFile();
    EXPECT_FALSE(builtIn.empty());
    EXPECT_EQ(SystemCertificatesPresent(), fs::is_regular_file(builtIn) && fs::file_size(builtIn));
  }
  for (const fs::path& absent : {folder_ / "none.crt", empty}) {
    testing::ScopedVariable named("SSL_CERT_FILE", absent.string());
    EXPECT_EQ(SystemCertificateFile(), absent);
    EXPECT_FALSE(SystemCertificatesPresent()) << absent;
    const std::optional<Bytes> bundle = BundleWithSystemCertificates(user);
    ASSERT_TRUE(bundle) << absent;
    EXPECT_EQ(std::string(bundle->begin(), bundle->end()), a) << absent;
  }
  testing::ScopedVariable named("SSL_CERT_FILE", user.string());
  EXPECT_TRUE(SystemCertificatesPresent());
}

}  // namespace
}  // namespace tessellon
