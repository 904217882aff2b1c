#include "tests/support/test_certificate.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <system_error>

namespace tessellon::testing {

TestCertificate::TestCertificate(const std::string& subjectAltName) {
  static std::atomic<int> serial = 0;
  folder_ = std::filesystem::temp_directory_path() /
            ("tessellon_cert_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  if (ec) return;
  const std::string make =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
      "-subj /CN=tessellon-test -addext 'subjectAltName=" +
      subjectAltName + "' -keyout '" + keyFile() + "' -out '" + certFile() + "' >/dev/null 2>&1";
  made_ = std::system(make.c_str()) == 0;
}

TestCertificate::~TestCertificate() {
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

}  // namespace tessellon::testing
