// Resource management: delete and list, signed with the management access token.

#include <string>

#include "codec/base64.h"
#include "codec/encoding.h"
#include "codec/sha1.h"
#include "storage/qiniu_client.h"
#include "storage/service_request.h"

namespace tessellon {
namespace {

// The header block of a management request; the authorisation line has two
// blanks after its colon and one after QBox.
Text ManagementHeaders(const Text& host, const Text& accessToken) {
  return "Host:" + host + "\r\nContent-Type:application/x-www-form-urlencoded" +
         "\r\nAuthorization:  QBox " + accessToken;
}

}  // namespace

Text QiniuClient::MakeAccessToken(const Text& path, const Text& body) const {
  const Text signingText = path + "\n" + body;
  return accessKey_ + ":" + UrlSafeBase64(HmacSha1Base64(secretKey_, signingText));
}

Text QiniuClient::DeleteFile(Text& key, int* status) const {
  key = Utf8Form(key);
  const Text entry = bucket_ + ":" + key;
  const Text encodedEntry = UrlSafeBase64(Base64Encode(Bytes(entry.begin(), entry.end())));
  const Text path = "/delete/" + encodedEntry;
  const Text headers = ManagementHeaders(resourceHost_, MakeAccessToken(path));
  return Utf8BytesToAnsi(PostToService("http://" + resourceHost_ + path, headers, {}, status));
}

Text QiniuClient::ListFiles(const Text& marker, int limit, const Text& prefix,
                            const Text& delimiter, int* status) const {
  if (limit <= 0) limit = 1000;
  const Text query = "/list?bucket=" + bucket_ + "&marker=" + marker +
                     "&limit=" + std::to_string(limit) + "&prefix=" + Utf8Form(prefix) +
                     "&delimiter=" + Utf8Form(delimiter);
  const Text headers = ManagementHeaders(listingHost_, MakeAccessToken(query));
  return Utf8BytesToAnsi(PostToService("http://" + listingHost_ + query, headers, {}, status));
}

}  // namespace tessellon
