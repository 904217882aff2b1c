#include "http/web_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "http/cookies.h"
#include "http/header_names.h"
#include "http/header_text.h"
#include "http/request_object_state.h"
#include "codec/text_ops.h"

namespace tessellon {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kMethodNames[] = {"GET",     "POST",    "HEAD",  "PUT",
                                        "OPTIONS", "DELETE", "TRACE", "CONNECT"};

// The default headers in the order in which they are considered: the probe
// searched in the caller's header text, and the line appended when it is absent.
struct DefaultHeader {
  const char* probe;
  const char* line;
  bool postOnly;
};
constexpr DefaultHeader kDefaultHeaders[] = {
    {"Accept:", "\r\nAccept: */*", false},
    {"Referer:", "\r\nReferer: ", false},  // followed by the URL
    {"Accept-Language:", "\r\nAccept-Language: zh-cn", false},
    {"User-Agent:", "\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)", false},
    {"Content-Type:", "\r\nContent-Type: application/x-www-form-urlencoded", true},
};

// Headers libcurl would add by itself; each is switched off unless the request
// sets it, so that only what the caller composed goes out.
constexpr const char* kClientOwnHeaders[] = {"Accept", "Expect", "Content-Type"};

bool EqualsIgnoreCase(const Text& a, const Text& b) {
  return a.size() == b.size() && (a.empty() || TextFind(a, b, 1, true) == 1);
}

// The request headers in the order they were set. Setting a name again replaces
// the earlier value in its place, as the platform request object does.
class RequestHeaders {
 public:
  // Ignores (like a refused header) an empty name, a name holding blanks or
  // control characters, and a value holding a line break.
  void Set(const Text& name, const Text& value) {
    if (name.empty()) return;
    for (char c : name) {
      if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return;
    }
    if (value.find_first_of("\r\n") != Text::npos) return;
    for (auto& [n, v] : headers_) {
      if (EqualsIgnoreCase(n, name)) {
        v = value;
        return;
      }
    }
    headers_.emplace_back(name, value);
  }

  bool Has(const Text& name) const {
    return std::any_of(headers_.begin(), headers_.end(),
                       [&](const auto& h) { return EqualsIgnoreCase(h.first, name); });
  }

  // The list for libcurl: "Name: value" lines ("Name;" sends an empty value),
  // then "Name:" entries that switch off the client's own headers.
  curl_slist* ToList() const {
    curl_slist* list = nullptr;
    for (const auto& [name, value] : headers_) {
      Text line = value.empty() ? name + ";" : name + ": " + value;
      list = Append(list, line);
    }
    for (const char* own : kClientOwnHeaders) {
      if (!Has(own)) list = Append(list, Text(own) + ":");
    }
    return list;
  }

 private:
  static curl_slist* Append(curl_slist* list, const Text& line) {
    curl_slist* grown = curl_slist_append(list, line.c_str());
    return grown ? grown : list;
  }

  std::vector<std::pair<Text, Text>> headers_;
};

// What the transfer callbacks share during one perform.
struct Exchange {
  Bytes body;
  Text responseHeaders;
  bool connected = false;
  Clock::time_point lastMove;
  curl_off_t lastUp = -1;
  curl_off_t lastDown = -1;
  long sendMs = 0;
  long receiveMs = 0;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  size_t n = size * count;
  ex->body.insert(ex->body.end(), reinterpret_cast<std::uint8_t*>(data),
                  reinterpret_cast<std::uint8_t*>(data) + n);
  return n;
}

// Keeps the header lines of the last response only: a status line starts a new
// response (an interim "100 Continue" or a redirect followed).
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  size_t n = size * count;
  Text line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.rfind("HTTP/", 0) == 0) {
    ex->responseHeaders.clear();
  } else if (!line.empty()) {
    ex->responseHeaders += line + "\r\n";
  }
  return n;
}

// Called once the connection is up (new or reused), before the request goes out:
// from here on the send and receive timeouts count.
int OnConnected(void* user, char*, char*, int, int) {
  auto* ex = static_cast<Exchange*>(user);
  ex->connected = true;
  ex->lastMove = Clock::now();
  return CURL_PREREQFUNC_OK;
}

// Ends the exchange when no byte has moved for the timeout of the current phase:
// the send timeout while the body is going out, the receive timeout after.
int OnProgress(void* user, curl_off_t downTotal, curl_off_t downNow, curl_off_t upTotal,
               curl_off_t upNow) {
  (void)downTotal;
  auto* ex = static_cast<Exchange*>(user);
  if (!ex->connected) return 0;
  Clock::time_point now = Clock::now();
  if (upNow != ex->lastUp || downNow != ex->lastDown) {
    ex->lastUp = upNow;
    ex->lastDown = downNow;
    ex->lastMove = now;
    return 0;
  }
  bool sending = upTotal > 0 && upNow < upTotal;
  long limit = sending ? ex->sendMs : ex->receiveMs;
  if (limit <= 0) return 0;
  auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(now - ex->lastMove);
  return idle.count() >= limit ? 1 : 0;
}

// Steps 9 and 10: the default headers the caller's text lacks, then capitals.
void PrepareHeaders(WebRequestParams& p, int method) {
  if (p.completeHeaders) {
    for (const DefaultHeader& d : kDefaultHeaders) {
      if (d.postOnly && method != kHttpPost) continue;
      if (TextContains(p.headers, d.probe, true)) continue;
      p.headers += d.line;
      if (Text(d.probe) == "Referer:") p.headers += p.url;
    }
  }
  if (p.capitaliseHeaders) p.headers = CapitaliseHeaderNames(p.headers);
}

// Step 13: the caller's header lines. A lone line is set as it is; among several
// lines a "Connection: keep-alive" line is skipped.
void AddCallerHeaders(const Text& headers, RequestHeaders& out) {
  if (!TextContains(headers, "\r\n")) {
    out.Set(HeaderName(headers), HeaderValue(headers));
    return;
  }
  for (const Text& line : TextSplit(headers, "\r\n")) {
    if (line.empty()) continue;
    Text name = HeaderName(line);
    Text value = HeaderValue(line);
    if (name == "Connection" && value == "keep-alive") continue;
    out.Set(name, value);
  }
}

// Step 18: "name=value" of every "Set-Cookie" line, attributes dropped.
Text CollectCookies(const Text& responseHeaders) {
  Text cookies;
  for (const Text& line : TextSplit(responseHeaders, "\r\n")) {
    if (TextBefore(line, ": ") != "Set-Cookie") continue;
    Text cookie;
    if (TextContains(line, ";")) {
      cookie = TextTrim(TextBetween(line, "Set-Cookie:", ";"));
    } else {
      cookie = TextTrim(TextReplace(line, "Set-Cookie:", "", true));
    }
    cookies += cookie + "; ";
  }
  if (cookies.size() >= 2 && cookies.compare(cookies.size() - 2, 2, "; ") == 0) {
    cookies.resize(cookies.size() - 2);
  }
  return cookies;
}

long ClampMs(long long ms) { return static_cast<long>(std::min<long long>(ms, 0x7FFFFFFF)); }

}  // namespace

const char* HttpMethodName(int method) {
  if (method < 0 || method > 7) method = 0;
  return kMethodNames[method];
}

Bytes WebRequest(WebRequestParams& p) {
  int method = (p.method < 0 || p.method > 7) ? kHttpGet : p.method;

  std::optional<HttpRequestObject> ownObject;
  HttpRequestObject* object = p.requestObject;
  if (object == nullptr) object = &ownObject.emplace();
  if (!object->valid()) return Bytes();
  HttpRequestObject::State& state = *object->state();
  CURL* h = state.handle;
  // A reset keeps the handle's open connections for the next request.
  curl_easy_reset(h);

  if (p.timeoutSeconds != -1) {
    long t = p.timeoutSeconds >= 1 ? ClampMs(p.timeoutSeconds * 1000LL) : 15000;
    state.resolveMs = state.connectMs = state.sendMs = state.receiveMs = t;
  }
  long connectMs = state.connectMs;
  if (connectMs > 0 && state.resolveMs > 0) connectMs = ClampMs(1LL * connectMs + state.resolveMs);

  curl_easy_setopt(h, CURLOPT_URL, p.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
  // An empty proxy keeps the environment's proxy variables out of the request.
  curl_easy_setopt(h, CURLOPT_PROXY, p.proxy.c_str());
  if (!p.noRedirect) {
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  }

  // The body: the bytes when there are any, else the text's bytes as they are.
  const char* bodyData = "";
  curl_off_t bodySize = 0;
  if (!p.bodyBytes.empty()) {
    bodyData = reinterpret_cast<const char*>(p.bodyBytes.data());
    bodySize = static_cast<curl_off_t>(p.bodyBytes.size());
  } else if (!p.bodyText.empty()) {
    bodyData = p.bodyText.data();
    bodySize = static_cast<curl_off_t>(p.bodyText.size());
  }
  switch (method) {
    case kHttpHead:
      curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
      break;
    case kHttpPost:
      curl_easy_setopt(h, CURLOPT_POST, 1L);
      break;
    default:
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, HttpMethodName(method));
      break;
  }
  if (method == kHttpPost || method == kHttpPut || (method != kHttpHead && bodySize > 0)) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, bodySize);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, bodyData);
  }

  PrepareHeaders(p, method);

  if (!p.proxy.empty() && !p.proxyUser.empty()) {
    if (p.credentialTarget == 1) {
      // Sent with the first request as basic "Proxy-Authorization".
      curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, p.proxyUser.c_str());
      curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, p.proxyPassword.c_str());
      curl_easy_setopt(h, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
    } else if (p.credentialTarget == 0) {
      // Offered only when the server asks for them.
      curl_easy_setopt(h, CURLOPT_USERNAME, p.proxyUser.c_str());
      curl_easy_setopt(h, CURLOPT_PASSWORD, p.proxyPassword.c_str());
      curl_easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY));
    }
  }

  RequestHeaders headers;
  if (p.cookies) {
    Text& cookies = *p.cookies;
    if (!cookies.empty() && TextContains(cookies, "Cookie:", true)) {
      cookies = TextReplace(cookies, "Cookie:", "", true);
    }
    headers.Set("Cookie", cookies);
  }
  AddCallerHeaders(p.headers, headers);
  curl_slist* headerList = headers.ToList();
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList);
  // Through a proxy libcurl would add "Proxy-Connection: Keep-Alive"; the
  // proxy's own header list switches that off too.
  curl_slist* proxyHeaderList = curl_slist_append(nullptr, "Proxy-Connection:");
  curl_easy_setopt(h, CURLOPT_PROXYHEADER, proxyHeaderList);

  Exchange ex;
  ex.sendMs = state.sendMs;
  ex.receiveMs = state.receiveMs;
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &ex);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &ex);
  curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, OnConnected);
  curl_easy_setopt(h, CURLOPT_PREREQDATA, &ex);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &ex);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

  CURLcode rc = curl_easy_perform(h);
  long status = 0;
  if (rc == CURLE_OK) curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // The handle must not point at our list or callbacks once this call is over.
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(h, CURLOPT_PROXYHEADER, nullptr);
  curl_slist_free_all(headerList);
  curl_slist_free_all(proxyHeaderList);

  if (rc != CURLE_OK) {
    ex.body.clear();
    ex.responseHeaders.clear();
  }
  p.responseHeaders = std::move(ex.responseHeaders);
  p.status = static_cast<int>(status);
  p.returnedCookies = CollectCookies(p.responseHeaders);
  if (p.updateCookies && p.cookies) p.returnedCookies = MergeCookies(*p.cookies, p.returnedCookies);
  return std::move(ex.body);
}

}  // namespace tessellon
