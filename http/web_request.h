// WebRequest: the one routine through which every exchange with the storage
// service goes. It sends one HTTP request and blocks until the exchange is over,
// then hands back the response body, the response headers and the status. It
// never reports an error itself: a failed exchange (unreachable host, refused
// connection, timeout) ends with an empty body, empty response headers and
// status 0, and the caller judges the outcome from those.
//
// What goes on the wire is exactly what the call composes: the request line, the
// "Host" line and the body's "Content-Length" that HTTP needs (unless the
// headers give them), then the caller's header lines (completed with the default
// headers and capitalised unless told otherwise) in order, each as
// "Name: value". The client adds no "Accept", "Expect", "Content-Type" or other
// header of its own.
//
// The request goes straight to the host named by the URL: no proxy is used, not
// even one the environment names (http_proxy, https_proxy, all_proxy).
//
// Certificates of https hosts and their host names are always checked, against
// the system's certificates unless the call names a bundle of its own. The
// system's bundle is libcurl's built-in file, or the one SSL_CERT_FILE names; a
// bundle that is missing or empty is reported as such
// (TransportError::kNoCaBundle), not as the host's fault.
//
// Thread safety: WebRequest may be called from any thread; the parameter block
// and a request object it names belong to the calling thread for the call.

#ifndef TESSELLON_HTTP_WEB_REQUEST_H_
#define TESSELLON_HTTP_WEB_REQUEST_H_

#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>

#include "codec/text.h"
#include "http/request_object.h"
#include "http/transport_error.h"

namespace tessellon {

// Method numbers: 0 GET, 1 POST, 2 HEAD, 3 PUT, 4 OPTIONS, 5 DELETE, 6 TRACE,
// 7 CONNECT. Any other number counts as 0.
enum HttpMethod : int {
  kHttpGet = 0,
  kHttpPost = 1,
  kHttpHead = 2,
  kHttpPut = 3,
  kHttpOptions = 4,
  kHttpDelete = 5,
  kHttpTrace = 6,
  kHttpConnect = 7,
};

// The name of a method number ("GET" for numbers outside 0..7).
const char* HttpMethodName(int method);

// A body sent as pieces, one after another, without joining them into one
// copy: a form's head, a file's bytes and its tail.
using BodyPieces = std::span<const std::span<const std::uint8_t>>;

// The parameters of one WebRequest. Only `url` is required; every member left at
// its initial value means "left out". Members marked in/out or out are written
// by the call (except when the request object cannot be created, which leaves
// every member but the transport ones as it was).
struct WebRequestParams {
  // The absolute URL.
  Text url;
  // The method number.
  int method = kHttpGet;
  // The body sent, unconverted, when bodyBytes is empty.
  Text bodyText;
  // in/out: extra header lines joined by CR LF; comes back completed and
  // capitalised.
  Text headers;
  // out: the final response's header lines, each followed by CR LF.
  Text responseHeaders;
  // out: the HTTP status, 0 when the exchange failed.
  int status = 0;
  // True turns off following redirects.
  bool noRedirect = false;
  // The body; wins over bodyText when non-empty. Must outlive the call.
  std::span<const std::uint8_t> bodyBytes;
  // The body as the pieces joined; wins over bodyBytes and bodyText when
  // non-empty. The pieces and the list must outlive the call.
  BodyPieces bodyPieces;
  // The per-phase timeout; -1 keeps the request object's own, below 1 gives 15 s.
  int timeoutSeconds = 0;
  // A request object of the caller's to reuse.
  HttpRequestObject* requestObject = nullptr;
  // Add the default headers `headers` lacks.
  bool completeHeaders = true;
  // Capitalise the names in `headers`.
  bool capitaliseHeaders = true;

  // out: why the exchange failed. All three are reset by every call: libcurl's
  // code (0 when the exchange ended with an answer), its description of this
  // failure (empty when none), and the kind of failure. A send or receive
  // phase that moved no byte for its timeout is reported as libcurl's own
  // timeout; a request object that cannot be created as a failed
  // initialisation (kOther).
  int transportCode = 0;
  Text transportText;
  TransportError transportError = TransportError::kNone;

  // in: the stop of the job the request belongs to. Once a stop is requested
  // (from any thread), the exchange ends within about a second, whatever phase
  // it is in (resolving, connecting, sending, waiting), and is reported as
  // TransportError::kCancelled. A stop requested before the call sends
  // nothing. An empty token never stops.
  std::stop_token stop;

  // in: when set, told how many bytes of the body have gone out so far and the
  // body's size, each time more of it has gone out (never for a request without
  // a body). It is called on the calling thread, from inside the exchange, so it
  // must not block for long: the transfer waits for it.
  std::function<void(std::int64_t sent, std::int64_t total)> onSent;

  // in: when not empty, the PEM certificates an https host's certificate is
  // verified against in place of the system's bundle file (libcurl copies them
  // for the call). BundleWithSystemCertificates (certificate_bundle.h) builds
  // one that adds to the system's certificates instead of replacing them.
  std::span<const std::uint8_t> caBundle;
};

// Sends the request described by `params` and returns the response body (empty
// for a failed exchange, and when the request object cannot be created, which
// sets only the transport members).
//
// Default headers, each appended to `headers` when `headers` holds its probe
// nowhere (ASCII case ignored): "Accept: */*", "Referer: " + url,
// "Accept-Language: zh-cn", "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0;
// Windows NT 6.1)", and for POST only "Content-Type:
// application/x-www-form-urlencoded". A line "Connection: keep-alive" among
// several lines is not sent. A header whose name is empty or whose name or value
// holds a line break is not sent.
Bytes WebRequest(WebRequestParams& params);

}  // namespace tessellon

#endif  // TESSELLON_HTTP_WEB_REQUEST_H_
