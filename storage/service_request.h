// The one way the storage client talks to the service: a POST (or, for the
// region query, a GET) through
// WebRequest with a composed header block, tried again when it failed in
// passing (see request_retry.h), read back into a ServiceResult (the only place
// where replies are read as JSON); and the encodings of keys and names the
// service wants. Internal to the storage module.

#ifndef TESSELLON_STORAGE_SERVICE_REQUEST_H_
#define TESSELLON_STORAGE_SERVICE_REQUEST_H_

#include <cstdint>
#include <functional>
#include <span>

#include "codec/text.h"
#include "http/request_object.h"
#include "http/web_request.h"
#include "storage/connection_options.h"
#include "storage/service_result.h"

namespace tessellon {

// How the reply's bytes become the result's text.
enum class ReplyForm {
  kAsSent,    // unconverted
  kFromUtf8,  // converted from UTF-8 to code page 936
};

// What the operations judge a reply by, beyond the result's members.
struct ReplyMembers {
  bool isObject = false;  // the reply is JSON and begins with "{"
  bool hasError = false;  // it has an "error" member that is not null
  Text ctx;               // its "ctx" member; empty when none
  Text hash;              // its "hash" member; empty when none
};

// What an answer of status 200 must carry for the client to read it as the
// service's answer. One that lacks it was garbled on the way (a proxy's page,
// a body cut off) and counts as a failure in passing: it is tried again like
// an answer that never came.
enum class RequiredReply {
  kAnything,    // the status alone tells
  kJsonObject,  // a JSON object (mkfile)
  kCtx,         // a JSON object with a "ctx" (mkblk)
  kHash,        // a JSON object with a "hash" (stat)
};

// Told, as a request's body goes out, how many of its bytes have gone out so
// far and its size; a try sent again counts from 0 again.
using SentCallback = std::function<void(std::int64_t sent, std::int64_t total)>;

// POSTs `body` to `url` with the header lines `headers` (joined by CR LF), as
// `connection` says (a set cancel flag ends it, or sends nothing; its
// certificates verify an https host). No redirect is followed: a 3xx answer is
// returned as it came. Every other parameter of WebRequest is left out:
// 15-second timeouts, default headers completed, names capitalised. A try that
// failed in passing is sent again whole, up to kRetries times, after the
// connection's pauses (then the result's `retried` is set); a cancel flag set
// meanwhile ends the pause and the request with TransportError::kCancelled.
// Returns, for the last try, the status, the transport error, the reply in
// `form` and, when the reply is JSON, its "error" member; `done` is left false
// for the operation to decide. Fills `members` when given. A 200 answer
// without what `required` names is tried again as a failure in passing (and,
// when the tries run out, returned as it came). The connection's `retry` set to
// false sends the request once whatever happens. A request that
// succeeds at once costs one exchange and no pause. With `kept` (a client's
// KeptConnection), every try goes out over the connection it keeps open when
// that is still usable; a try after a failed one opens a new connection, since
// the failed one is dropped. `sent`, when set, is told of every try's body as
// it goes out.
ServiceResult PostToService(const ConnectionOptions& connection, const Text& url,
                            const Text& headers, std::span<const std::uint8_t> body, ReplyForm form,
                            ReplyMembers* members = nullptr, HttpRequestObject* kept = nullptr,
                            RequiredReply required = RequiredReply::kAnything,
                            const SentCallback& sent = nullptr);
// The same with a body given as pieces sent one after another (see BodyPieces).
ServiceResult PostPiecesToService(const ConnectionOptions& connection, const Text& url,
                                  const Text& headers, BodyPieces body, ReplyForm form,
                                  ReplyMembers* members = nullptr,
                                  HttpRequestObject* kept = nullptr,
                                  RequiredReply required = RequiredReply::kAnything,
                                  const SentCallback& sent = nullptr);

// One GET without a body (no Content-Type is sent), read back as above but
// never tried again: its one caller, the region query, has a fall-back of its
// own that costs less than the pauses.
ServiceResult GetFromService(const ConnectionOptions& connection, const Text& url,
                             const Text& headers, ReplyForm form);

// True when `key` can be sent as it is: valid code page 936 without a zero
// byte. Any other key would be stored under a mangled or shortened name, so an
// upload sends nothing for it.
bool UsableKey(const Text& key);

// The UTF-8 bytes of `text` as a Text (without a terminating zero).
Text Utf8Form(const Text& text);

// `bytes` as a Text, unconverted.
Text BytesAsText(const Bytes& bytes);

// The URL-safe Base64 of the bytes of `bytes`, padding kept.
Text UrlSafeBase64Of(const Text& bytes);

}  // namespace tessellon

#endif  // TESSELLON_STORAGE_SERVICE_REQUEST_H_
