// Refreshing links on the service's CDN: after an object was replaced, the CDN
// goes on serving its old content until its cache of the link is refreshed.
// The refresh is a POST of {"urls":[...]} as JSON to /v2/tune/refresh on the
// refresh host, signed with the account's management access token over the
// path alone (the JSON body is not signed), at most kRefreshBatchLimit links a
// request. The service answers with its own "code" (200 when it took the
// links) and, on success, how many links the day's quota still allows.
//
// Plain functions over a client's account and connection options; they block
// until every request has been answered. Callable from any thread with a
// client that no other thread uses meanwhile.

#ifndef TESSELLON_STORAGE_CDN_REFRESH_H_
#define TESSELLON_STORAGE_CDN_REFRESH_H_

#include <cstddef>
#include <vector>

#include "codec/text.h"
#include "storage/qiniu_client.h"
#include "storage/service_result.h"

namespace tessellon {

// The refresh endpoint's host (HTTPS, like every bare host; see
// service_address.h).
inline constexpr char kDefaultRefreshHost[] = "fusion.qiniuapi.com";

// The most links one refresh request may carry.
inline constexpr std::size_t kRefreshBatchLimit = 60;

// The outcome of one refresh request.
struct CdnRefreshResult {
  // The request's result; `done` when the reply's "code" is 200.
  ServiceResult service;
  // The links this request asked to refresh (code page 936).
  std::vector<Text> urls;
  // The reply's "code"; 0 when the reply has none (no answer, not JSON).
  long long code = 0;
  // The links the day's quota still allows after this request; -1 when the
  // reply does not say.
  long long urlSurplusDay = -1;
};

// Asks the CDN to refresh `urls` (code page 936; sent in UTF-8), in order,
// kRefreshBatchLimit at a time: one request for each group, sent whatever the
// earlier ones were answered, each tried again when it fails in passing (see
// PostToService). `refreshHost` as the user writes a host; empty means
// kDefaultRefreshHost. Returns one result per request, in order; none for an
// empty list.
std::vector<CdnRefreshResult> RefreshCdnLinks(const QiniuClient& client, const Text& refreshHost,
                                              const std::vector<Text>& urls);

}  // namespace tessellon

#endif  // TESSELLON_STORAGE_CDN_REFRESH_H_
