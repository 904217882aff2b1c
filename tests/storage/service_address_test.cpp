// How a host text becomes a base URL and a Host header value.

#include "storage/service_address.h"

#include <gtest/gtest.h>

namespace tessellon {
namespace {

TEST(ServiceAddressTest, BareHostMeansHttpsAndHttpIsKeptForLocalHosts) {
  const struct {
    const char* text;
    const char* baseUrl;
    const char* host;
  } cases[] = {
      {"upload.qiniup.com", "https://upload.qiniup.com", "upload.qiniup.com"},
      {"https://upload.qiniup.com", "https://upload.qiniup.com", "upload.qiniup.com"},
      {"HTTPS://up.example:8443/", "https://up.example:8443", "up.example:8443"},
      {"http://127.0.0.1:9000", "http://127.0.0.1:9000", "127.0.0.1:9000"},
      {"Http://127.0.0.1:9000//", "http://127.0.0.1:9000", "127.0.0.1:9000"},
      {"127.0.0.1:9000", "https://127.0.0.1:9000", "127.0.0.1:9000"},
      // Not a scheme: the text is a (malformed) host name reached over HTTPS.
      {"http:/x", "https://http:/x", "http:/x"},
      {"", "https://", ""},
  };
  for (const auto& c : cases) {
    const ServiceAddress address = AddressOfHost(c.text);
    EXPECT_EQ(address.baseUrl, c.baseUrl) << c.text;
    EXPECT_EQ(address.host, c.host) << c.text;
  }
}

}  // namespace
}  // namespace tessellon
