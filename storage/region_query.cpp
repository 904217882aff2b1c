#include "storage/region_query.h"

#include "codec/percent_encode.h"
#include "json/json_document.h"
#include "storage/service_address.h"
#include "storage/service_request.h"

namespace tessellon {
namespace {

// True when `text` begins with `prefix`, ASCII case ignored.
bool StartsWithNoCase(const Text& text, const char* prefix) {
  std::size_t i = 0;
  for (; prefix[i] != '\0'; ++i) {
    if (i >= text.size()) return false;
    const char a = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] + 32) : text[i];
    if (a != prefix[i]) return false;
  }
  return true;
}

// The usable hosts of the array at `path`, in order.
std::vector<Text> HostsAt(const JsonDocument& document, const Text& path) {
  std::vector<Text> hosts;
  if (document.TypeOf(path) != kJsonArray) return hosts;
  const int count = document.Count(path);
  for (int i = 0; i < count; ++i) {
    const Text item = path + "[" + std::to_string(i) + "]";
    if (document.TypeOf(item) != kJsonString) continue;
    Text host = document.GetValue(item);
    if (IsPlausibleHost(host)) hosts.push_back(std::move(host));
  }
  return hosts;
}

}  // namespace

bool IsPlausibleHost(const Text& host) {
  if (host.empty()) return false;
  for (unsigned char c : host) {
    if (c <= ' ' || c >= 0x7F || c == '"' || c == '\\') return false;
  }
  return true;
}

bool ParseRegionReply(const Text& reply, RegionHosts* hosts) {
  JsonDocument document;
  if (reply.empty() || !document.Parse(reply) || document.TypeOf() != kJsonObject ||
      document.TypeOf("hosts") != kJsonArray || document.Count("hosts") < 1 ||
      document.TypeOf("hosts[0]") != kJsonObject) {
    return false;
  }
  RegionHosts read;
  read.uploadHosts = HostsAt(document, "hosts[0].up.domains");
  if (read.uploadHosts.empty()) return false;
  if (document.TypeOf("hosts[0].region") == kJsonString) {
    read.region = document.GetValue("hosts[0].region");
    if (!IsPlausibleHost(read.region)) read.region.clear();
  }
  const std::vector<Text> rs = HostsAt(document, "hosts[0].rs.domains");
  const std::vector<Text> rsf = HostsAt(document, "hosts[0].rsf.domains");
  if (!rs.empty()) read.resourceHost = rs.front();
  if (!rsf.empty()) read.listingHost = rsf.front();
  if (document.TypeOf("hosts[0].ttl") == kJsonNumber) {
    const double ttl = document.GetNumber("hosts[0].ttl");
    // Anything beyond ten years is as good as "for ever" and stays exact.
    if (ttl > 0) read.ttl = ttl > 315360000.0 ? 315360000 : static_cast<std::int64_t>(ttl);
  }
  *hosts = std::move(read);
  return true;
}

ServiceResult QueryRegionResult(const ConnectionOptions& connection, const Text& queryHost,
                                const Text& accessKey, const Text& bucket, RegionHosts* hosts,
                                Text* refusedHost) {
  const ServiceAddress address = AddressOfHost(queryHost);
  const Text url = address.baseUrl + "/v4/query?ak=" + PercentEncode(accessKey, true, true) +
                   "&bucket=" + PercentEncode(bucket, true, true);
  ServiceResult result =
      GetFromService(connection, url, "Host:" + address.host, ReplyForm::kFromUtf8);
  RegionHosts read;
  if (result.status != 200 || !ParseRegionReply(result.reply, &read)) return result;
  Text refused;
  // The host as it is to be used, or the empty text when it is refused.
  auto take = [&](const Text& named) {
    std::optional<Text> host = HostNamedBy(named, queryHost);
    if (!host && refused.empty()) refused = named;
    return host.value_or(Text());
  };
  std::vector<Text> uploadHosts;
  for (const Text& named : read.uploadHosts) {
    Text host = take(named);
    if (!host.empty()) uploadHosts.push_back(std::move(host));
  }
  read.uploadHosts = std::move(uploadHosts);
  if (!read.resourceHost.empty()) read.resourceHost = take(read.resourceHost);
  if (!read.listingHost.empty()) read.listingHost = take(read.listingHost);
  if (refusedHost != nullptr) *refusedHost = refused;
  if (read.uploadHosts.empty()) return result;
  *hosts = std::move(read);
  result.done = true;
  return result;
}

bool IsPlainHttpHost(const Text& host) { return StartsWithNoCase(host, "http://"); }

std::optional<Text> HostNamedBy(const Text& named, const Text& namingHost) {
  const bool overPlainHttp = IsPlainHttpHost(namingHost);
  if (IsPlainHttpHost(named)) {
    if (!overPlainHttp) return std::nullopt;
    return named;
  }
  if (StartsWithNoCase(named, "https://")) return named;
  return overPlainHttp ? "http://" + named : named;
}

}  // namespace tessellon
