// QiniuClient holds one storage account (access key, secret key), the bucket that
// files go to and the hosts it talks to, and offers every operation that signs and
// sends a request to the storage service.
//
// A client is a plain value: copies share nothing. It has no lock; use one object
// from one thread at a time. Operations block until the service has answered.

#ifndef TESSELLON_STORAGE_QINIU_CLIENT_H_
#define TESSELLON_STORAGE_QINIU_CLIENT_H_

#include <cstdint>

#include "codec/text.h"
#include "storage/service_hosts.h"

namespace tessellon {

class QiniuClient {
 public:
  // A client with every field empty, as before the window hands it the account.
  QiniuClient() = default;
  QiniuClient(const QiniuClient&) = default;
  QiniuClient& operator=(const QiniuClient&) = default;
  ~QiniuClient() = default;

  // Stores the account. An empty `uploadHost` (only the empty text; blanks are
  // kept) selects kDefaultUploadHost. Nothing is validated: empty credentials
  // are stored as given, and the service refuses what is signed with them.
  void SetAccount(const Text& accessKey, const Text& secretKey, const Text& bucket,
                  const Text& uploadHost = "");

  // The upload token for `key` (any key of the bucket when empty), valid for an
  // hour from now: accessKey:sign:policy, sign and policy in URL-safe Base64. The
  // second form puts `deadline` (Unix seconds) into the policy instead.
  Text MakeUploadToken(const Text& key = "") const;
  Text MakeUploadToken(const Text& key, std::int64_t deadline) const;

  // `text` with every "+" made "-" and every "/" made "_"; padding stays.
  static Text UrlSafeBase64(const Text& text);

  // Points delete and list at other hosts; an empty text keeps the service's own.
  void SetManagementHosts(const Text& resourceHost, const Text& listingHost);

  const Text& accessKey() const { return accessKey_; }
  const Text& secretKey() const { return secretKey_; }
  const Text& bucket() const { return bucket_; }
  const Text& uploadHost() const { return uploadHost_; }
  const Text& resourceHost() const { return resourceHost_; }
  const Text& listingHost() const { return listingHost_; }

 private:
  Text accessKey_;
  Text secretKey_;
  Text bucket_;
  Text uploadHost_;
  Text resourceHost_ = kResourceManagementHost;
  Text listingHost_ = kListingHost;
};

}  // namespace tessellon

#endif  // TESSELLON_STORAGE_QINIU_CLIENT_H_
