#include "http/web_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "codec/text_ops.h"
#include "http/certificate_bundle.h"
#include "http/header_names.h"
#include "http/header_text.h"
#include "http/request_object_state.h"

namespace tessellon {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kMethodNames[] = {"GET",     "POST",   "HEAD",  "PUT",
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

// Hands libcurl a body given as pieces, as it asks for it; a request sent
// again (over a connection that turned out closed) rewinds it.
struct PieceReader {
  BodyPieces pieces;
  std::size_t piece = 0;  // the piece being read
  std::size_t at = 0;     // the next byte within it

  std::size_t Read(char* into, std::size_t room) {
    std::size_t given = 0;
    while (given < room && piece < pieces.size()) {
      const std::span<const std::uint8_t> from = pieces[piece];
      const std::size_t n = std::min(room - given, from.size() - at);
      if (n > 0) std::memcpy(into + given, from.data() + at, n);  // an empty piece may have no data
      given += n;
      at += n;
      if (at == from.size()) {
        ++piece;
        at = 0;
      }
    }
    return given;
  }
  bool SeekTo(curl_off_t offset) {
    piece = 0;
    at = 0;
    for (; piece < pieces.size(); ++piece) {
      const auto size = static_cast<curl_off_t>(pieces[piece].size());
      if (offset < size) break;
      offset -= size;
    }
    if (piece == pieces.size()) return offset == 0;
    at = static_cast<std::size_t>(offset);
    return true;
  }
};

size_t OnReadBody(char* into, size_t size, size_t count, void* user) {
  return static_cast<PieceReader*>(user)->Read(into, size * count);
}

int OnSeekBody(void* user, curl_off_t offset, int origin) {
  if (origin != SEEK_SET) return CURL_SEEKFUNC_CANTSEEK;
  return static_cast<PieceReader*>(user)->SeekTo(offset) ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
}

// What the transfer callbacks share during one perform.
struct Exchange {
  Bytes body;
  Text responseHeaders;
  bool connected = false;
  Clock::time_point lastMove;
  curl_off_t lastUp = -1;
  curl_off_t lastDown = -1;
  curl_off_t lastSent = 0;  // the body bytes last told to onSent
  const std::function<void(std::int64_t, std::int64_t)>* onSent = nullptr;  // the caller's
  long idleLimitMs = 0;    // set to the limit that ran out when OnProgress ended the exchange
  std::stop_token stop;    // the stop of the caller's job
  bool cancelled = false;  // set when OnProgress ended it for a stop
  long sendMs = 0;
  long receiveMs = 0;
  int requestsSent = 0;        // requests that went out on a connection
  bool answered = false;       // a response began since the last request went out
  bool resendRefused = false;  // libcurl was stopped from sending the request again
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
    ex->answered = true;
    ex->responseHeaders.clear();
  } else if (!line.empty()) {
    ex->responseHeaders += line + "\r\n";
  }
  return n;
}

// Called once the connection is up (new or reused), before the request goes out:
// from here on the send and receive timeouts count.
//
// A kept connection that the server closed while the request was on its way
// gets no answer; libcurl then sends the request once more on a new connection
// by itself. A request may have done its work before the answer was lost, so
// that second sending is refused here: the exchange fails as a connection
// that closed without an answer, and the caller decides whether to send
// again. A request that follows an answer (a redirect) goes out as usual.
int OnConnected(void* user, char*, char*, int, int) {
  auto* ex = static_cast<Exchange*>(user);
  if (ex->requestsSent++ > 0 && !ex->answered) {
    ex->resendRefused = true;
    return CURL_PREREQFUNC_ABORT;
  }
  ex->answered = false;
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
  // libcurl calls this at least once a second in every phase, connecting
  // included, so a cancel is noticed quickly even when the host is silent.
  if (ex->stop.stop_requested()) {
    ex->cancelled = true;
    return 1;
  }
  if (!ex->connected) return 0;
  if (ex->onSent != nullptr && *ex->onSent && upTotal > 0 && upNow > ex->lastSent) {
    ex->lastSent = upNow;
    (*ex->onSent)(static_cast<std::int64_t>(upNow), static_cast<std::int64_t>(upTotal));
  }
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
  if (idle.count() < limit) return 0;
  ex->idleLimitMs = limit;
  return 1;
}

// The default headers the caller's text lacks, then capitals.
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

// The caller's header lines. A lone line is set as it is; among several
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

long ClampMs(long long ms) { return static_cast<long>(std::min<long long>(ms, 0x7FFFFFFF)); }

// The kind of failure behind libcurl's code; `osErrno` is the system's error of
// the last connection attempt (0 when none), `ownBundle` whether the caller
// named the certificates to verify against.
TransportError ClassifyTransportError(CURLcode rc, long osErrno, bool ownBundle) {
  switch (rc) {
    case CURLE_OK:
      return TransportError::kNone;
    case CURLE_COULDNT_CONNECT:
      if (osErrno == ETIMEDOUT) return TransportError::kTimedOut;
      if (osErrno == ECONNREFUSED || osErrno == 0) return TransportError::kRefused;
      return TransportError::kOther;  // no route, network down, ...
    case CURLE_OPERATION_TIMEDOUT:
      return TransportError::kTimedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
      return TransportError::kNameNotResolved;
    case CURLE_SSL_CACERT_BADFILE:
      // The certificates to verify against could not be loaded: the caller's
      // own, or else the system's bundle, which is then missing or empty.
      return ownBundle ? TransportError::kCertificate : TransportError::kNoCaBundle;
    case CURLE_PEER_FAILED_VERIFICATION:
      // With the caller's bundle in place of the system's file, libcurl cannot
      // tell that the system's part of it was missing: a host no certificate
      // vouched for may be one only the system's certificates would have.
      if (ownBundle && !SystemCertificatesPresent()) return TransportError::kNoCaBundle;
      return TransportError::kCertificate;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return TransportError::kCertificate;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_ABORTED_BY_CALLBACK:
      return TransportError::kAborted;
    default:
      return TransportError::kOther;
  }
}

// The timeouts of this request: the caller's (one value for every phase, 15 s
// below 1) unless -1 keeps the request object's own. Name resolution counts
// towards connecting, since libcurl has one limit for both.
void SetTimeouts(CURL* h, RequestObjectState& state, const WebRequestParams& p) {
  if (p.timeoutSeconds != -1) {
    long t = p.timeoutSeconds >= 1 ? ClampMs(p.timeoutSeconds * 1000LL) : 15000;
    state.resolveMs = state.connectMs = state.sendMs = state.receiveMs = t;
  }
  long connectMs = state.connectMs;
  if (connectMs > 0 && state.resolveMs > 0) connectMs = ClampMs(1LL * connectMs + state.resolveMs);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
}

// Where the request goes: the URL over HTTP/1.1, http and https only, no
// proxy, and redirects unless they are turned off.
void SetTarget(CURL* h, const WebRequestParams& p) {
  curl_easy_setopt(h, CURLOPT_URL, p.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // An explicit empty proxy: libcurl would otherwise take one from the
  // environment (http_proxy, https_proxy, all_proxy), and the service's hosts
  // and the loopback emulator are always reached directly, whatever the shell
  // exports.
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  if (!p.noRedirect) {
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  }
}

// The certificates an https host is verified against: the caller's own, else
// the system's bundle (libcurl's unless SSL_CERT_FILE names another); libcurl
// keeps verifying the peer and its host name in every case.
void SetTrust(CURL* h, const WebRequestParams& p) {
  if (p.caBundle.empty()) {
    const char* named = std::getenv(kCertificateFileVariable);
    if (named != nullptr && named[0] != '\0') curl_easy_setopt(h, CURLOPT_CAINFO, named);
    return;
  }
  curl_blob blob{};
  blob.data = const_cast<std::uint8_t*>(p.caBundle.data());
  blob.len = p.caBundle.size();
  blob.flags = CURL_BLOB_COPY;
  curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
}

// The method and the body: the pieces, read by `reader`, when there are any,
// else the bytes when there are any, else the text's bytes as they are. POST
// and PUT always carry a body (maybe empty); other methods but HEAD carry one
// when it is not empty.
void SetMethodAndBody(CURL* h, const WebRequestParams& p, int method, PieceReader& reader) {
  const char* bodyData = "";
  curl_off_t bodySize = 0;
  if (!p.bodyPieces.empty()) {
    reader.pieces = p.bodyPieces;
    for (const std::span<const std::uint8_t> piece : p.bodyPieces) {
      bodySize += static_cast<curl_off_t>(piece.size());
    }
    bodyData = nullptr;
  } else if (!p.bodyBytes.empty()) {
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
    if (bodyData != nullptr) {
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, bodyData);
    } else {
      // Without POSTFIELDS, a POST reads its body through the callback.
      if (method != kHttpPost) curl_easy_setopt(h, CURLOPT_POST, 1L);
      curl_easy_setopt(h, CURLOPT_READFUNCTION, OnReadBody);
      curl_easy_setopt(h, CURLOPT_READDATA, &reader);
      curl_easy_setopt(h, CURLOPT_SEEKFUNCTION, OnSeekBody);
      curl_easy_setopt(h, CURLOPT_SEEKDATA, &reader);
    }
  }
}

// The request's header list handed to libcurl for one perform. It is detached
// from the handle and freed when this goes, so the handle never points at it
// after the call.
class HeaderList {
 public:
  // Builds the list from the caller's lines and sets it.
  HeaderList(CURL* h, const WebRequestParams& p) : handle_(h) {
    RequestHeaders headers;
    AddCallerHeaders(p.headers, headers);
    list_ = headers.ToList();
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, list_);
  }
  ~HeaderList() {
    curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(list_);
  }
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;

 private:
  CURL* handle_;
  curl_slist* list_ = nullptr;
};

// Points the transfer callbacks at `ex`, which must outlive the perform, and
// libcurl's error text at `errorText` (CURL_ERROR_SIZE bytes).
void SetCallbacks(CURL* h, Exchange& ex, char* errorText) {
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &ex);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &ex);
  curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, OnConnected);
  curl_easy_setopt(h, CURLOPT_PREREQDATA, &ex);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &ex);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
}

// Fills the transport members from libcurl's outcome. An idle phase that the
// progress callback ended counts as libcurl's own timeout.
void ReportTransport(WebRequestParams& p, CURL* h, CURLcode rc, const Exchange& ex,
                     const char* errorText) {
  long osErrno = 0;
  if (rc == CURLE_COULDNT_CONNECT) curl_easy_getinfo(h, CURLINFO_OS_ERRNO, &osErrno);
  Text text = rc == CURLE_OK ? Text() : Text(errorText[0] != '\0' ? errorText : "");
  if (rc == CURLE_ABORTED_BY_CALLBACK && ex.resendRefused) {
    rc = CURLE_GOT_NOTHING;
    text = "The connection closed before an answer came";
  } else if (rc == CURLE_ABORTED_BY_CALLBACK && ex.idleLimitMs > 0) {
    rc = CURLE_OPERATION_TIMEDOUT;
    text = "No data moved for " + std::to_string(ex.idleLimitMs) + " milliseconds";
  }
  if (rc != CURLE_OK && text.empty()) text = curl_easy_strerror(rc);
  p.transportCode = static_cast<int>(rc);
  p.transportText = std::move(text);
  p.transportError = ClassifyTransportError(rc, osErrno, !p.caBundle.empty());
  if (rc == CURLE_ABORTED_BY_CALLBACK && ex.cancelled)
    p.transportError = TransportError::kCancelled;
}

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
  if (!object->valid()) {
    p.transportCode = CURLE_FAILED_INIT;
    p.transportText = curl_easy_strerror(CURLE_FAILED_INIT);
    p.transportError = TransportError::kOther;
    return Bytes();
  }
  RequestObjectState& state = *StateOf(*object);
  CURL* h = state.handle;
  // A reset keeps the handle's open connections for the next request.
  curl_easy_reset(h);

  SetTimeouts(h, state, p);
  SetTarget(h, p);
  SetTrust(h, p);
  PieceReader reader;
  SetMethodAndBody(h, p, method, reader);
  PrepareHeaders(p, method);

  Exchange ex;
  ex.sendMs = state.sendMs;
  ex.receiveMs = state.receiveMs;
  ex.stop = p.stop;
  ex.onSent = &p.onSent;
  char errorText[CURL_ERROR_SIZE] = "";
  CURLcode rc = CURLE_ABORTED_BY_CALLBACK;
  long status = 0;
  if (p.stop.stop_requested()) {
    ex.cancelled = true;  // cancelled before it began: nothing goes out
  } else {
    HeaderList headers(h, p);
    SetCallbacks(h, ex, errorText);
    rc = curl_easy_perform(h);
    if (rc == CURLE_OK) curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
  }

  ReportTransport(p, h, rc, ex, errorText);
  if (rc != CURLE_OK) {
    ex.body.clear();
    ex.responseHeaders.clear();
  }
  p.responseHeaders = std::move(ex.responseHeaders);
  p.status = static_cast<int>(status);
  return std::move(ex.body);
}

}  // namespace tessellon
