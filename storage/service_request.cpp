#include "storage/service_request.h"

#include "codec/base64.h"
#include "codec/encoding.h"
#include "http/web_request.h"
#include "json/json_document.h"
#include "storage/qiniu_client.h"
#include "storage/request_retry.h"

namespace tessellon {
namespace {

// The host (and port) of `url`: what lies between "://" and the path.
Text HostOfUrl(const Text& url) {
  const std::size_t scheme = url.find("://");
  const std::size_t start = scheme == Text::npos ? 0 : scheme + 3;
  const std::size_t end = url.find_first_of("/?#", start);
  return url.substr(start, end == Text::npos ? Text::npos : end - start);
}

// One exchange of the request, read back into a result and its members.
ServiceResult SendOnce(int method, const ConnectionOptions& connection, const Text& url,
                       const Text& headers, BodyPieces body, ReplyForm form, ReplyMembers* members,
                       HttpRequestObject* kept, const SentCallback& sent = nullptr) {
  WebRequestParams params;
  params.onSent = sent;
  params.requestObject = kept;
  params.url = url;
  params.method = method;
  params.headers = headers;
  params.bodyPieces = body;
  params.stop = connection.stop;
  params.timeoutSeconds = connection.timeoutSeconds;
  // A redirect would carry the token and the body to a host nobody chose.
  params.noRedirect = true;
  if (connection.caBundle) params.caBundle = *connection.caBundle;
  const Bytes reply = WebRequest(params);

  ServiceResult result;
  result.status = params.status;
  result.transportCode = params.transportCode;
  result.transportText = params.transportText;
  result.transportError = params.transportError;
  result.host = HostOfUrl(url);
  result.reply = form == ReplyForm::kFromUtf8 ? Utf8BytesToAnsi(reply) : BytesAsText(reply);

  ReplyMembers read;
  JsonDocument document;
  if (!result.reply.empty() && document.Parse(result.reply)) {
    result.replyIsJson = true;
    result.error = document.GetValue("error");
    const std::size_t first = result.reply.find_first_not_of(" \t\r\n");
    read.isObject = first != Text::npos && result.reply[first] == '{';
    read.hasError = document.Has("error");
    read.ctx = document.GetValue("ctx");
    read.hash = document.GetValue("hash");
  }
  if (members != nullptr) *members = std::move(read);
  return result;
}

// True when `result` is an answer of status 200 that lacks what `required`
// names, so that the service's answer did not reach the client whole.
bool Garbled(const ServiceResult& result, const ReplyMembers& members, RequiredReply required) {
  if (result.status != 200) return false;
  switch (required) {
    case RequiredReply::kAnything:
      return false;
    case RequiredReply::kJsonObject:
      return !members.isObject;
    case RequiredReply::kCtx:
      return !members.isObject || members.ctx.empty();
    case RequiredReply::kHash:
      return !members.isObject || members.hash.empty();
  }
  return false;
}

// The request, tried again while it fails in passing.
ServiceResult SendWithRetries(int method, const ConnectionOptions& connection, const Text& url,
                              const Text& headers, BodyPieces body, ReplyForm form,
                              ReplyMembers* members, HttpRequestObject* kept,
                              RequiredReply required, const SentCallback& sent) {
  ReplyMembers read;
  ServiceResult result = SendOnce(method, connection, url, headers, body, form, &read, kept, sent);
  const int retries = connection.retry ? kRetries : 0;
  for (int retry = 1;
       retry <= retries && (IsTransientFailure(result) || Garbled(result, read, required));
       ++retry) {
    // A cancel during the pause ends it at once; the try after it then sends
    // nothing and reports the cancel as WebRequest does.
    PauseUnlessCancelled(connection, RetryPause(connection, retry));
    result = SendOnce(method, connection, url, headers, body, form, &read, kept, sent);
    result.retried = true;
  }
  if (members != nullptr) *members = std::move(read);
  return result;
}

}  // namespace

ServiceResult PostToService(const ConnectionOptions& connection, const Text& url,
                            const Text& headers, std::span<const std::uint8_t> body, ReplyForm form,
                            ReplyMembers* members, HttpRequestObject* kept, RequiredReply required,
                            const SentCallback& sent) {
  const std::span<const std::uint8_t> one[] = {body};
  return SendWithRetries(kHttpPost, connection, url, headers, one, form, members, kept, required,
                         sent);
}

ServiceResult PostPiecesToService(const ConnectionOptions& connection, const Text& url,
                                  const Text& headers, BodyPieces body, ReplyForm form,
                                  ReplyMembers* members, HttpRequestObject* kept,
                                  RequiredReply required, const SentCallback& sent) {
  return SendWithRetries(kHttpPost, connection, url, headers, body, form, members, kept, required,
                         sent);
}

ServiceResult GetFromService(const ConnectionOptions& connection, const Text& url,
                             const Text& headers, ReplyForm form) {
  return SendOnce(kHttpGet, connection, url, headers, {}, form, nullptr, nullptr);
}

bool UsableKey(const Text& key) {
  return key.find('\0') == Text::npos && AnsiToUtf8Checked(key).has_value();
}

Text Utf8Form(const Text& text) {
  Bytes utf8 = AnsiToUtf8Bytes(text);
  if (!utf8.empty() && utf8.back() == 0) utf8.pop_back();
  return BytesAsText(utf8);
}

Text BytesAsText(const Bytes& bytes) { return Text(bytes.begin(), bytes.end()); }

Text UrlSafeBase64Of(const Text& bytes) {
  return QiniuClient::UrlSafeBase64(Base64Encode(Bytes(bytes.begin(), bytes.end())));
}

}  // namespace tessellon
