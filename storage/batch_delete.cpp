// Deleting many objects with one request: the service's batch interface.

#include <string>

#include "codec/encoding.h"
#include "codec/percent_encode.h"
#include "json/json_document.h"
#include "storage/qiniu_client.h"
#include "storage/service_address.h"
#include "storage/service_request.h"

namespace tessellon {

ServiceResult QiniuClient::BatchDeleteResult(const std::vector<Text>& keys,
                                             std::vector<BatchAnswer>* answers) const {
  answers->clear();
  ServiceResult result;
  if (keys.empty() || keys.size() > kMaxBatchOperations) {
    result.stopped = ClientStop::kUnusableKey;
    return result;
  }
  Text body;
  for (const Text& key : keys) {
    if (key.find('\0') != Text::npos || !AnsiToUtf8Checked(key)) {
      result.stopped = ClientStop::kUnusableKey;
      return result;
    }
    if (!body.empty()) body += "&";
    // As an HTML form writes the value: "/" and "=" percent-encoded too.
    body +=
        "op=" + PercentEncode("/delete/" + UrlSafeBase64Of(bucket_ + ":" + Utf8Form(key)), true);
  }
  const Text path = "/batch";
  const ServiceAddress address = AddressOfHost(resourceHost_);
  const Text headers = "Host:" + address.host +
                       "\r\nContent-Type:application/x-www-form-urlencoded" +
                       "\r\nAuthorization:  QBox " + MakeAccessToken(path, body);
  result = PostToService(connection_, address.baseUrl + path, headers,
                         {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()},
                         ReplyForm::kFromUtf8, nullptr, keptConnection());
  if (result.status != 200 && result.status != 298) return result;
  JsonDocument reply;
  if (!reply.Parse(result.reply) || reply.TypeOf() != kJsonArray ||
      reply.Count() != static_cast<int>(keys.size())) {
    return result;
  }
  std::vector<BatchAnswer> read;
  read.reserve(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // Read as text: element paths ("[0].code") are the text getters' form.
    const Text at = "[" + std::to_string(i) + "]";
    const Text code = reply.GetValue(at + ".code");
    if (code.empty() || code.size() > 3 || code.find_first_not_of("0123456789") != Text::npos) {
      return result;
    }
    read.push_back({std::stoi(code), reply.GetValue(at + ".data.error")});
  }
  *answers = std::move(read);
  result.done = true;
  return result;
}

}  // namespace tessellon
