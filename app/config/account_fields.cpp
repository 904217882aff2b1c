#include "app/config/account_fields.h"

#include <vector>

#include "app/present/command_messages.h"

namespace tessellon {

std::string MissingAccountFieldsMessage(const Settings& account, bool needBucket) {
  std::vector<const char*> missing;
  if (account.accessKey.empty()) missing.push_back("ID");
  if (account.secretKey.empty()) missing.push_back("Secret");
  if (needBucket && account.bucket.empty()) missing.push_back("Bucket");
  if (missing.empty()) return "";
  std::string message = messages::kFillInFirst;
  for (size_t i = 0; i < missing.size(); ++i) {
    if (i > 0) {
      message +=
          i + 1 == missing.size() ? messages::kLastFieldSeparator : messages::kFieldSeparator;
    }
    message += missing[i];
  }
  return message;
}

void UseAccount(QiniuClient& client, const Settings& account) {
  // A host given stays given; none given leaves the choice to the bucket's
  // region (storage/upload_host_choice.h).
  client.SetCredentials(account.accessKey, account.secretKey, account.bucket);
}

}  // namespace tessellon
