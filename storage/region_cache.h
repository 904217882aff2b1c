// The file that keeps the answers of the region query (region_query.h) for as
// long as each holds, so that a bucket's hosts are asked once a day rather
// than once a job. One JSON file of our own, beside the settings file:
//   {"regions":[{"accessKey":"AK","bucket":"B","expires":UNIX_SECONDS,
//                "region":"z2","up":["host",...],"rs":"host","rsf":"host"}]}
// keyed by access key and bucket. A file that cannot be read as this shape is
// ignored, and replaced by the next store. Writes go to a fresh file renamed
// over the old one, so a reader never sees half a file.
//
// Plain functions; two processes storing at once may lose one of the answers,
// never the file.

#ifndef TESSELLON_STORAGE_REGION_CACHE_H_
#define TESSELLON_STORAGE_REGION_CACHE_H_

#include <cstdint>
#include <filesystem>
#include <optional>

#include "codec/text.h"
#include "storage/region_query.h"

namespace tessellon {

// The cache file's name, beside the settings file.
inline constexpr char kRegionCacheFileName[] = "qnregions.json";

// The hosts kept in `file` for `accessKey` and `bucket` when their entry
// expires after `now` (Unix seconds); nothing when there is no such file or
// entry, the entry has expired, or the file is broken. The entry's ttl is the
// time it has left.
std::optional<RegionHosts> LookUpRegion(const std::filesystem::path& file, const Text& accessKey,
                                        const Text& bucket, std::int64_t now);

// Keeps `hosts` for `accessKey` and `bucket` until `expires`, replacing their
// entry; entries that expired by `now` are dropped, a broken file replaced.
// The folder is made when missing. False when the file cannot be written.
bool StoreRegion(const std::filesystem::path& file, const Text& accessKey, const Text& bucket,
                 const RegionHosts& hosts, std::int64_t expires, std::int64_t now);

}  // namespace tessellon

#endif  // TESSELLON_STORAGE_REGION_CACHE_H_
