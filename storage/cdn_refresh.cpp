#include "storage/cdn_refresh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "json/json_document.h"
#include "storage/service_address.h"
#include "storage/service_request.h"

namespace tessellon {
namespace {

constexpr char kRefreshPath[] = "/v2/tune/refresh";

// `utf8` as a JSON string literal: quotes, backslashes and control characters
// escaped, every other byte (UTF-8 sequences included) as it is.
Text JsonString(const Text& utf8) {
  Text out = "\"";
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// A whole number member of the reply, or `missing` when there is none.
long long NumberMember(const JsonDocument& reply, const char* name, long long missing) {
  if (!reply.Has(name)) return missing;
  const double value = reply.GetNumber(name);
  return std::isfinite(value) ? static_cast<long long>(value) : missing;
}

CdnRefreshResult RefreshBatch(const QiniuClient& client, const ServiceAddress& address,
                              std::vector<Text> urls) {
  Text body = "{\"urls\":[";
  for (std::size_t i = 0; i < urls.size(); ++i) {
    if (i > 0) body += ",";
    body += JsonString(Utf8Form(urls[i]));
  }
  body += "]}";
  // The body is JSON, so the token signs the path and the line feed alone.
  const Text headers = "Host:" + address.host + "\r\nContent-Type:application/json" +
                       "\r\nAuthorization:QBox " + client.MakeAccessToken(kRefreshPath);
  const Bytes bodyBytes(body.begin(), body.end());

  CdnRefreshResult result;
  result.urls = std::move(urls);
  result.service = PostToService(client.connection(), address.baseUrl + kRefreshPath, headers,
                                 bodyBytes, ReplyForm::kFromUtf8, nullptr, client.keptConnection());
  JsonDocument reply;
  if (result.service.replyIsJson && reply.Parse(result.service.reply)) {
    result.code = NumberMember(reply, "code", 0);
    result.urlSurplusDay = NumberMember(reply, "urlSurplusDay", -1);
  }
  result.service.done = result.code == 200;
  return result;
}

}  // namespace

std::vector<CdnRefreshResult> RefreshCdnLinks(const QiniuClient& client, const Text& refreshHost,
                                              const std::vector<Text>& urls) {
  const ServiceAddress address =
      AddressOfHost(refreshHost.empty() ? Text(kDefaultRefreshHost) : refreshHost);
  std::vector<CdnRefreshResult> results;
  for (std::size_t from = 0; from < urls.size(); from += kRefreshBatchLimit) {
    const std::size_t to = std::min(urls.size(), from + kRefreshBatchLimit);
    results.push_back(
        RefreshBatch(client, address,
                     std::vector<Text>(urls.begin() + static_cast<std::ptrdiff_t>(from),
                                       urls.begin() + static_cast<std::ptrdiff_t>(to))));
  }
  return results;
}

}  // namespace tessellon
