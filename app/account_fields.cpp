#include "app/account_fields.h"

#include <vector>

#include "app/command_messages.h"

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
  // SetAccount takes the upload host as well; handing back the one in force
  // keeps it (an empty one would select the default, which is also what an
  // unset client holds).
  const Text uploadHost = client.uploadHost();
  client.SetAccount(account.accessKey, account.secretKey, account.bucket, uploadHost);
}

}  // namespace tessellon
