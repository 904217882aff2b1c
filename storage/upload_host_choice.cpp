#include "storage/upload_host_choice.h"

#include <algorithm>

#include "storage/region_cache.h"

namespace tessellon {
namespace {

constexpr char kIncorrectRegion[] = "incorrect region, please use ";

// True when no answer came for a reason that another host may not share.
bool GotNoAnswer(const ServiceResult& result) {
  return result.status == 0 && result.stopped == ClientStop::kNone &&
         result.transportError != TransportError::kNone &&
         result.transportError != TransportError::kCancelled;
}

}  // namespace

std::optional<Text> IncorrectRegionHost(const ServiceResult& result) {
  if (result.status != 400 || result.error.rfind(kIncorrectRegion, 0) != 0) return std::nullopt;
  Text host = result.error.substr(sizeof kIncorrectRegion - 1);
  host = host.substr(0, host.find(','));
  const std::size_t last = host.find_last_not_of(' ');
  host.erase(last == Text::npos ? 0 : last + 1);
  if (!IsPlausibleHost(host)) return std::nullopt;
  return host;
}

UploadHostChooser::UploadHostChooser(QiniuClient& client, std::filesystem::path cacheFile)
    : client_(client), cacheFile_(std::move(cacheFile)) {}

const UploadHostChoice& UploadHostChooser::Choose() {
  if (chosen_ && chosenKey_ == client_.accessKey() && chosenBucket_ == client_.bucket()) {
    return choice_;
  }
  chosen_ = true;
  chosenKey_ = client_.accessKey();
  chosenBucket_ = client_.bucket();
  choice_ = UploadHostChoice();
  region_ = RegionHosts();
  untriedHosts_.clear();
  client_.SetRegionHosts("", "", "");

  const ConnectionOptions& connection = client_.connection();
  if (client_.uploadHostGiven()) {
    choice_.source = UploadHostSource::kGiven;
  } else if (!chosenKey_.empty() && !chosenBucket_.empty()) {
    std::optional<RegionHosts> kept;
    if (!cacheFile_.empty()) {
      kept = LookUpRegion(cacheFile_, chosenKey_, chosenBucket_, connection.Now());
    }
    RegionHosts asked;
    // An entry that would lower uploads to plain HTTP was not written by this
    // program's rules (or was written under a query host given as http://).
    if (kept && !KeepsScheme(*kept)) kept.reset();
    if (kept) {
      UseRegion(*kept, UploadHostSource::kCached);
    } else if (QueryRegionResult(connection, client_.regionQueryHost(), chosenKey_, chosenBucket_,
                                 &asked, &choice_.refusedHost)
                   .done) {
      UseRegion(asked, UploadHostSource::kQueried);
      if (!cacheFile_.empty()) {
        const std::int64_t now = connection.Now();
        const std::int64_t ttl = asked.ttl > 0 ? asked.ttl : kDefaultRegionTtl;
        StoreRegion(cacheFile_, chosenKey_, chosenBucket_, asked, now + ttl, now);
      }
    }
  }
  choice_.uploadHost = client_.uploadHost();
  return choice_;
}

void UploadHostChooser::UseRegion(const RegionHosts& hosts, UploadHostSource source) {
  region_ = hosts;
  choice_.source = source;
  choice_.region = hosts.region;
  untriedHosts_.assign(hosts.uploadHosts.begin() + 1, hosts.uploadHosts.end());
  client_.SetRegionHosts(hosts.uploadHosts.front(), hosts.resourceHost, hosts.listingHost);
}

bool UploadHostChooser::KeepsScheme(const RegionHosts& hosts) const {
  if (IsPlainHttpHost(client_.regionQueryHost())) return true;
  auto secure = [](const Text& host) { return !IsPlainHttpHost(host); };
  return std::all_of(hosts.uploadHosts.begin(), hosts.uploadHosts.end(), secure) &&
         secure(hosts.resourceHost) && secure(hosts.listingHost);
}

bool UploadHostChooser::MoveTo(const Text& named) {
  const std::optional<Text> usable = HostNamedBy(named, client_.uploadHost());
  if (!usable) return false;
  const Text& host = *usable;
  client_.MoveUploadHost(host);
  choice_.uploadHost = host;
  untriedHosts_.clear();
  if (cacheFile_.empty()) return true;
  // The region the service named is the bucket's from now on; its name is not
  // known until the next query.
  RegionHosts kept = region_;
  kept.region.clear();
  kept.uploadHosts = {host};
  const std::int64_t now = client_.connection().Now();
  const std::int64_t ttl = kept.ttl > 0 ? kept.ttl : kDefaultRegionTtl;
  StoreRegion(cacheFile_, chosenKey_, chosenBucket_, kept, now + ttl, now);
  return true;
}

ServiceResult UploadHostChooser::Upload(const std::function<ServiceResult()>& send) {
  Choose();
  bool moved = false;
  for (;;) {
    const Text tried = client_.uploadHost();
    ServiceResult result = send();
    if (!SendAgain(result, tried, moved)) return result;
  }
}

bool UploadHostChooser::SendAgain(ServiceResult& result, const Text& tried, bool& moved) {
  if (client_.connection().Cancelled()) return false;
  const std::optional<Text> named = IncorrectRegionHost(result);
  if (tried != client_.uploadHost() && (GotNoAnswer(result) || named)) {
    // Another upload has moved the client since this one was sent.
    return true;
  }
  if (GotNoAnswer(result) && !untriedHosts_.empty()) {
    const Text next = untriedHosts_.front();
    untriedHosts_.erase(untriedHosts_.begin());
    client_.MoveUploadHost(next);
    choice_.uploadHost = next;
    return true;
  }
  if (named && !moved) {
    moved = true;
    if (MoveTo(*named)) return true;
    result.refusedHost = *named;
  }
  return false;
}

}  // namespace tessellon
