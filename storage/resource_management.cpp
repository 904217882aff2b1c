// Resource management: stat, delete and list, signed with the management access
// token.

#include <string>

#include "codec/percent_encode.h"
#include "codec/sha1.h"
#include "storage/qiniu_client.h"
#include "storage/service_address.h"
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

ServiceResult QiniuClient::DeleteFileResult(const Text& key) const {
  const Text path = "/delete/" + UrlSafeBase64Of(bucket_ + ":" + Utf8Form(key));
  const ServiceAddress address = AddressOfHost(resourceHost_);
  const Text headers = ManagementHeaders(address.host, MakeAccessToken(path));
  ServiceResult result = PostToService(connection_, address.baseUrl + path, headers, {},
                                       ReplyForm::kFromUtf8, nullptr, keptConnection());
  result.done = result.status == 200;
  return result;
}

ServiceResult QiniuClient::StatFileResult(const Text& key, Text* hash) const {
  const Text path = "/stat/" + UrlSafeBase64Of(bucket_ + ":" + Utf8Form(key));
  const ServiceAddress address = AddressOfHost(resourceHost_);
  const Text headers = ManagementHeaders(address.host, MakeAccessToken(path));
  ReplyMembers members;
  ServiceResult result =
      PostToService(connection_, address.baseUrl + path, headers, {}, ReplyForm::kFromUtf8,
                    &members, keptConnection(), RequiredReply::kHash);
  result.done = result.status == 200 && !members.hash.empty();
  if (hash != nullptr) *hash = result.done ? members.hash : Text();
  return result;
}

ServiceResult QiniuClient::ListFilesResult(const Text& marker, int limit, const Text& prefix,
                                           const Text& delimiter) const {
  if (limit <= 0) limit = 1000;
  // Every byte of the free-form values but letters, digits, "-" and "." is
  // percent-encoded, so that "&", "#", "+" or a blank in a prefix asks for
  // that prefix and nothing else.
  const Text query = "/list?bucket=" + bucket_ + "&marker=" + PercentEncode(marker, true) +
                     "&limit=" + std::to_string(limit) +
                     "&prefix=" + PercentEncode(prefix, true, true) +
                     "&delimiter=" + PercentEncode(delimiter, true, true);
  const ServiceAddress address = AddressOfHost(listingHost_);
  const Text headers = ManagementHeaders(address.host, MakeAccessToken(query));
  ServiceResult result = PostToService(connection_, address.baseUrl + query, headers, {},
                                       ReplyForm::kFromUtf8, nullptr, keptConnection());
  result.done = result.status == 200;
  return result;
}

}  // namespace tessellon
