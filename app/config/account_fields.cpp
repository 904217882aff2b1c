#include "app/config/account_fields.h"

namespace tessellon {

std::vector<AccountField> MissingAccountFields(const Settings& account, bool needBucket) {
  std::vector<AccountField> missing;
  if (account.accessKey.empty()) missing.push_back(AccountField::kId);
  if (account.secretKey.empty()) missing.push_back(AccountField::kSecret);
  if (needBucket && account.bucket.empty()) missing.push_back(AccountField::kBucket);
  return missing;
}

std::optional<AccountField> FieldAKeyCannotHold(const Settings& account) {
  const auto holdable = [](const Text& field) {
    for (const char c : field) {
      const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_';
      if (!ok) return false;
    }
    return true;
  };
  if (!holdable(account.accessKey)) return AccountField::kId;
  if (!holdable(account.secretKey)) return AccountField::kSecret;
  return std::nullopt;
}

void UseAccount(QiniuClient& client, const Settings& account) {
  // A host given stays given; none given leaves the choice to the bucket's
  // region (storage/upload_host_choice.h).
  client.SetCredentials(account.accessKey, account.secretKey, account.bucket);
}

}  // namespace tessellon
