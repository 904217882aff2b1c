// A self-signed certificate made for one test run with the openssl command, in
// a temporary folder that goes with the object. Tests that need TLS skip when
// openssl cannot make one. Use one object from one thread.

#ifndef TESSELLON_TESTS_SUPPORT_TEST_CERTIFICATE_H_
#define TESSELLON_TESTS_SUPPORT_TEST_CERTIFICATE_H_

#include <filesystem>
#include <string>

namespace tessellon::testing {

class TestCertificate {
 public:
  // Makes a P-256 key and a certificate for `subjectAltName` (openssl's form,
  // e.g. "IP:127.0.0.1" or "DNS:other.example"), valid for a day. made() tells
  // whether that worked.
  explicit TestCertificate(const std::string& subjectAltName = "IP:127.0.0.1");
  ~TestCertificate();

  TestCertificate(const TestCertificate&) = delete;
  TestCertificate& operator=(const TestCertificate&) = delete;

  bool made() const { return made_; }
  std::string certFile() const { return (folder_ / "cert.pem").string(); }
  std::string keyFile() const { return (folder_ / "key.pem").string(); }

 private:
  std::filesystem::path folder_;
  bool made_ = false;
};

}  // namespace tessellon::testing

#endif  // TESSELLON_TESTS_SUPPORT_TEST_CERTIFICATE_H_
