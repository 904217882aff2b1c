// Resource management: stat, delete and list, signed with the management access
// token.

#include <string>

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

ServiceResult QiniuClient::DeleteFileResult(const Text& key) const {
  const Text path = "/delete/" + UrlSafeBase64Of(bucket_ + ":" + Utf8Form(key));
  const Text headers = ManagementHeaders(resourceHost_, MakeAccessToken(path));
  ServiceResult result = PostToService(connection_, "http://" + resourceHost_ + path, headers, {},
                                       ReplyForm::kFromUtf8);
  result.done = result.status == 200;
  return result;
}

ServiceResult QiniuClient::StatFileResult(const Text& key, Text* hash) const {
  const Text path = "/stat/" + UrlSafeBase64Of(bucket_ + ":" + Utf8Form(key));
  const Text headers = ManagementHeaders(resourceHost_, MakeAccessToken(path));
  ReplyMembers members;
  ServiceResult result = PostToService(connection_, "http://" + resourceHost_ + path, headers, {},
                                       ReplyForm::kFromUtf8, &members);
  result.done = result.status == 200 && !members.hash.empty();
  if (hash != nullptr) *hash = result.done ? members.hash : Text();
  return result;
}

Text QiniuClient::DeleteFile(Text& key, int* status) const {
  const ServiceResult result = DeleteFileResult(key);
  key = Utf8Form(key);
  if (status != nullptr) *status = result.status;
  return result.reply;
}

ServiceResult QiniuClient::ListFilesResult(const Text& marker, int limit, const Text& prefix,
                                           const Text& delimiter) const {
  if (limit <= 0) limit = 1000;
  const Text query = "/list?bucket=" + bucket_ + "&marker=" + marker +
                     "&limit=" + std::to_string(limit) + "&prefix=" + Utf8Form(prefix) +
                     "&delimiter=" + Utf8Form(delimiter);
  const Text headers = ManagementHeaders(listingHost_, MakeAccessToken(query));
  ServiceResult result = PostToService(connection_, "http://" + listingHost_ + query, headers, {},
                                       ReplyForm::kFromUtf8);
  result.done = result.status == 200;
  return result;
}

Text QiniuClient::ListFiles(const Text& marker, int limit, const Text& prefix,
                            const Text& delimiter, int* status) const {
  const ServiceResult result = ListFilesResult(marker, limit, prefix, delimiter);
  if (status != nullptr) *status = result.status;
  return result.reply;
}

}  // namespace tessellon
