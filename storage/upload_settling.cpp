#include "storage/upload_settling.h"

#include <utility>

namespace tessellon {

bool OutcomeUnclear(const ServiceResult& result) {
  if (result.done || result.stopped != ClientStop::kNone) return false;
  return result.retried || result.status == 0 || result.status == 200;
}

void SettleUnclearUpload(const QiniuClient& client, const Text& key, const Text& fileEtag,
                         ServiceResult& result) {
  if (!OutcomeUnclear(result)) return;
  Text storedHash;
  ServiceResult stat;
  if (client.connection().Cancelled()) {
    ConnectionOptions once = client.connection();
    once.stop = {};
    once.retry = false;
    once.timeoutSeconds = kSettlingTimeoutSeconds;
    QiniuClient asking = client;  // opens a connection of its own
    asking.SetConnectionOptions(once);
    stat = asking.StatFileResult(key, &storedHash);
  } else {
    stat = client.StatFileResult(key, &storedHash);
  }
  if (stat.done && storedHash == fileEtag) result = std::move(stat);
}

}  // namespace tessellon
