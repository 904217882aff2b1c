#include "app/present/cdn_refresh_notice.h"

#include "app/present/command_messages.h"
#include "app/present/service_failure.h"
#include "codec/encoding.h"

namespace tessellon {

std::string CdnRefreshNotice(const CdnRefreshResult& result) {
  const std::string count = std::to_string(result.urls.size());
  if (result.service.done) {
    std::string line = messages::kRefreshDoneBefore + count + messages::kRefreshLinks;
    if (result.urlSurplusDay >= 0) {
      line += messages::kRefreshQuotaBefore + std::to_string(result.urlSurplusDay) +
              messages::kRefreshQuotaAfter;
    }
    return line + "\r\n";
  }
  std::string why;
  if (result.code == kRefreshOverQuotaCode) {
    why = messages::kRefreshOverQuota;
  } else if (result.code != 0) {
    why = messages::kRefreshCode + std::to_string(result.code);
    if (!result.service.error.empty()) why += "（" + AnsiToUtf8(result.service.error) + "）";
  } else {
    why = ServiceFailureReason(result.service);
  }
  return messages::kRefreshFailed + why + messages::kRefreshNotRefreshedBefore + count +
         messages::kRefreshNotRefreshedAfter + "\r\n";
}

}  // namespace tessellon
