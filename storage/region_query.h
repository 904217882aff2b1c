// The service's region query: which region a bucket lives in, and the hosts
// that serve it. A GET of "/v4/query?ak=AK&bucket=BUCKET" on the query host,
// without a signature, answered with
//   {"hosts":[{"region":"z2","ttl":86400,"up":{"domains":[...],"old":[...]},
//              "rs":{"domains":[...]},"rsf":{"domains":[...]},...}, ...]}
// whose first entry is the bucket's own region. Plain functions over plain
// data; callable from any thread (the query blocks until it is answered).

#ifndef TESSELLON_STORAGE_REGION_QUERY_H_
#define TESSELLON_STORAGE_REGION_QUERY_H_

#include <cstdint>
#include <optional>
#include <vector>

#include "codec/text.h"
#include "storage/connection_options.h"
#include "storage/service_result.h"

namespace tessellon {

// How long an answer is kept when it names no ttl of its own (seconds).
inline constexpr std::int64_t kDefaultRegionTtl = 86400;

// What the query says of one bucket.
struct RegionHosts {
  Text region;                    // e.g. "z2"; empty when not known
  std::vector<Text> uploadHosts;  // up.domains in order: the first to use, the
                                  // others when it cannot be reached
  Text resourceHost;              // the first of rs.domains; empty when none
  Text listingHost;               // the first of rsf.domains; empty when none
  std::int64_t ttl = 0;           // seconds the answer holds; 0 when not said
};

// Reads the query's answer `reply` (JSON text). True when its first entry
// names at least one usable upload host; then `*hosts` holds that entry. A
// host is usable when it is non-empty and holds no blank, control character,
// quote or backslash; unusable ones are left out. False for anything else,
// leaving `*hosts` alone.
bool ParseRegionReply(const Text& reply, RegionHosts* hosts);

// Asks `queryHost` (written as for uploads, see service_address.h) where
// `bucket` of `accessKey` lives, both sent percent-encoded from UTF-8, in one
// try (GetFromService): a query that fails leaves the default hosts, and an
// upload refused there names the right one. Every host the answer names is
// taken as HostNamedBy says; one that would lower the connection to plain HTTP
// is left out, and the first such host is kept in `*refusedHost` when given.
// Done when the answer came with status 200, ParseRegionReply read it and at
// least one upload host is left; then `*hosts` holds it.
ServiceResult QueryRegionResult(const ConnectionOptions& connection, const Text& queryHost,
                                const Text& accessKey, const Text& bucket, RegionHosts* hosts,
                                Text* refusedHost = nullptr);

// A host the service named while it was reached at `namingHost`, as it is to
// be used; nothing when using it would lower the connection to plain HTTP.
// An answer that came over HTTPS names HTTPS hosts only: a bare name is
// reached over HTTPS, "https://" stays, and an "http://" name is refused. An
// answer that came over plain HTTP (a `namingHost` written with "http://",
// which only the user writes, as for a local emulator) may name either: a bare
// name keeps plain HTTP. The scheme's letters may be in any case.
std::optional<Text> HostNamedBy(const Text& named, const Text& namingHost);

// True when `host`, as the client holds it, would be reached over plain HTTP.
bool IsPlainHttpHost(const Text& host);

// True when `host` could be a host as the service names one: non-empty, no
// blank, control character, quote, backslash or non-ASCII byte.
bool IsPlausibleHost(const Text& host);

}  // namespace tessellon

#endif  // TESSELLON_STORAGE_REGION_QUERY_H_
