// The storage service's public host names. Every one can be overridden per client
// (the command-line tool points them at a local emulator in tests). A host is
// reached over HTTPS unless it is written with "http://" (service_address.h).

#ifndef TESSELLON_STORAGE_SERVICE_HOSTS_H_
#define TESSELLON_STORAGE_SERVICE_HOSTS_H_

namespace tessellon {

// Upload endpoint: mkblk, mkfile and form upload.
inline constexpr char kDefaultUploadHost[] = "https://upload.qiniup.com";
// Resource-management endpoint: delete.
inline constexpr char kResourceManagementHost[] = "rs.qiniu.com";
// Listing endpoint: list.
inline constexpr char kListingHost[] = "rsf.qiniu.com";
// The region query: which region a bucket lives in, and its hosts.
inline constexpr char kDefaultRegionQueryHost[] = "uc.qbox.me";

}  // namespace tessellon

#endif  // TESSELLON_STORAGE_SERVICE_HOSTS_H_
