#include "storage/qiniu_client.h"

#include <utility>

namespace tessellon {
namespace {

// `given` when there is one, else `region`, else `fallback`.
Text FirstOf(const Text& given, const Text& region, const char* fallback) {
  if (!given.empty()) return given;
  if (!region.empty()) return region;
  return fallback;
}

}  // namespace

void QiniuClient::SetAccount(const Text& accessKey, const Text& secretKey, const Text& bucket,
                             const Text& uploadHost) {
  givenUploadHost_ = uploadHost;
  SetCredentials(accessKey, secretKey, bucket);
}

QiniuClient QiniuClient::WithStop(std::stop_token stop) const {
  QiniuClient copy = *this;
  copy.connection_.stop = std::move(stop);
  return copy;
}

void QiniuClient::SetCredentials(const Text& accessKey, const Text& secretKey, const Text& bucket) {
  accessKey_ = accessKey;
  secretKey_ = secretKey;
  bucket_ = bucket;
  regionUploadHost_.clear();
  regionResourceHost_.clear();
  regionListingHost_.clear();
  ChooseHosts();
}

void QiniuClient::SetManagementHosts(const Text& resourceHost, const Text& listingHost) {
  givenResourceHost_ = resourceHost;
  givenListingHost_ = listingHost;
  ChooseHosts();
}

void QiniuClient::SetRegionHosts(const Text& uploadHost, const Text& resourceHost,
                                 const Text& listingHost) {
  regionUploadHost_ = uploadHost;
  regionResourceHost_ = resourceHost;
  regionListingHost_ = listingHost;
  ChooseHosts();
}

void QiniuClient::MoveUploadHost(const Text& uploadHost) {
  (givenUploadHost_.empty() ? regionUploadHost_ : givenUploadHost_) = uploadHost;
  ChooseHosts();
}

void QiniuClient::SetRegionQueryHost(const Text& host) {
  regionQueryHost_ = host.empty() ? Text(kDefaultRegionQueryHost) : host;
}

void QiniuClient::ChooseHosts() {
  uploadHost_ = FirstOf(givenUploadHost_, regionUploadHost_, kDefaultUploadHost);
  resourceHost_ = FirstOf(givenResourceHost_, regionResourceHost_, kResourceManagementHost);
  listingHost_ = FirstOf(givenListingHost_, regionListingHost_, kListingHost);
}

}  // namespace tessellon
