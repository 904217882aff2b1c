// What the output box says of a CDN refresh after pictures were replaced: the
// links refreshed and the day's quota left, or, plainly, why they were not
// (the quota used up, another code of the refresh service, no answer). Plain
// code, callable from any thread.

#ifndef TESSELLON_APP_PRESENT_CDN_REFRESH_NOTICE_H_
#define TESSELLON_APP_PRESENT_CDN_REFRESH_NOTICE_H_

#include <string>

#include "storage/cdn_refresh.h"

namespace tessellon {

// The code the refresh service answers when the day's quota of links is used
// up.
inline constexpr long long kRefreshOverQuotaCode = 400034;

// The line (UTF-8, ending in CR LF) for one refresh request's `result`.
std::string CdnRefreshNotice(const CdnRefreshResult& result);

}  // namespace tessellon

#endif  // TESSELLON_APP_PRESENT_CDN_REFRESH_NOTICE_H_
