// The upload token: a put policy in JSON, signed with HMAC-SHA1 under the secret
// key, joined with the access key.

#include "codec/encoding.h"
#include "codec/sha1.h"
#include "codec/text_ops.h"
#include "json/json_document.h"
#include "storage/qiniu_client.h"
#include "storage/service_request.h"

namespace tessellon {

Text QiniuClient::UrlSafeBase64(const Text& text) {
  return TextReplace(TextReplace(text, "+", "-"), "/", "_");
}

Text QiniuClient::MakeUploadToken(const Text& key) const {
  return MakeUploadToken(key, connection_.Now() + kTokenLifetime);
}

Text QiniuClient::MakeUploadToken(const Text& key, std::int64_t deadline) const {
  return MakeUploadToken(key, deadline, ExistingKey::kReplace);
}

Text QiniuClient::MakeUploadToken(const Text& key, std::int64_t deadline,
                                  ExistingKey existing) const {
  // What the service sends back after an upload.
  JsonDocument returnBody;
  returnBody.Clear();
  returnBody.SetValue("name", "$(fname)");
  returnBody.SetValue("hash", "$(etag)");

  // The document keeps a stored backslash as a placeholder that serialises as
  // a bare backslash, so a backslash in the key goes in doubled and comes out
  // as the JSON escape of one backslash. The key first takes the form the
  // converter gives it, so that the backslashes doubled here are the ones the
  // document will see: a pair code page 936 rejects (A1 5C) yields a backslash
  // of its own, which must be doubled too or the policy is no longer JSON.
  const Text convertedKey = Utf8ToAnsi(AnsiToUtf8(key));
  const Text scope =
      key.empty() ? bucket_ : bucket_ + ":" + TextReplace(convertedKey, "\\", "\\\\");
  JsonDocument policy;
  policy.Clear();
  policy.SetValue("scope", scope);
  policy.SetNumber("deadline", static_cast<double>(deadline));
  if (existing == ExistingKey::kKeep) policy.SetNumber("insertOnly", 1);
  policy.SetValue("returnBody", returnBody.ToJson());

  // The service reads the policy as UTF-8; for the usual ASCII policy these are
  // the same bytes as code page 936.
  const Text policyText = AnsiToUtf8(policy.ToJson());
  const Text encodedPolicy = UrlSafeBase64Of(policyText);
  const Text encodedSign = UrlSafeBase64(HmacSha1Base64(secretKey_, encodedPolicy));
  return accessKey_ + ":" + encodedSign + ":" + encodedPolicy;
}

}  // namespace tessellon
