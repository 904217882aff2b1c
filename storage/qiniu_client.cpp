#include "storage/qiniu_client.h"

namespace tessellon {

void QiniuClient::SetAccount(const Text& accessKey, const Text& secretKey, const Text& bucket,
                             const Text& uploadHost) {
  accessKey_ = accessKey;
  secretKey_ = secretKey;
  bucket_ = bucket;
  uploadHost_ = uploadHost.empty() ? Text(kDefaultUploadHost) : uploadHost;
}

void QiniuClient::SetManagementHosts(const Text& resourceHost, const Text& listingHost) {
  resourceHost_ = resourceHost.empty() ? Text(kResourceManagementHost) : resourceHost;
  listingHost_ = listingHost.empty() ? Text(kListingHost) : listingHost;
}

}  // namespace tessellon
