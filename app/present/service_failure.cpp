#include "app/present/service_failure.h"

#include "app/present/command_messages.h"
#include "codec/encoding.h"
#include "storage/account_failure.h"

namespace tessellon {
namespace {

// After a reason that the host could not be reached: which host, so that a
// wrong address or port is seen at once.
std::string NamingTheHost(const char* reason, const ServiceResult& result) {
  if (result.host.empty()) return reason;
  return reason + std::string("（") + AnsiToUtf8(result.host) + "）";
}

// What the transport reported, when no answer came.
std::string TransportReason(const ServiceResult& result) {
  switch (result.transportError) {
    case TransportError::kRefused:
      return NamingTheHost(messages::kConnectionRefused, result);
    case TransportError::kTimedOut:
      return NamingTheHost(messages::kConnectionTimedOut, result);
    case TransportError::kNameNotResolved:
      return NamingTheHost(messages::kHostNotFound, result);
    case TransportError::kCertificate:
      return messages::kCertificateInvalid;
    case TransportError::kNoCaBundle:
      return messages::kNoSystemCertificates;
    case TransportError::kAborted:
      return messages::kConnectionBroken;
    case TransportError::kCancelled:
      return messages::kCancelled;
    case TransportError::kOther:
      return messages::kConnectionFailed + AnsiToUtf8(result.transportText);
    case TransportError::kNone:
      break;
  }
  // No answer and nothing reported: there is nothing more to tell.
  return messages::kUnreachable;
}

}  // namespace

std::string ServiceFailureReason(const ServiceResult& result) {
  if (!result.refusedHost.empty()) {
    return messages::kPlainHttpRefused + AnsiToUtf8(result.refusedHost) +
           messages::kPlainHttpRefusedAfter;
  }
  if (!result.error.empty()) return AnsiToUtf8(result.error);
  switch (result.stopped) {
    case ClientStop::kUnreadableFile:
      return messages::kUploadFileUnreadable;
    case ClientStop::kUnusableKey:
      return messages::kUploadKeyUnusable;
    case ClientStop::kFileChanged:
      return messages::kUploadFileChanged;
    case ClientStop::kNotJoined:
      return messages::kUploadNotJoined;
    case ClientStop::kNone:
      break;
  }
  if (result.status == 0) return TransportReason(result);
  if (result.status != 200) return messages::kServiceStatus + std::to_string(result.status);
  if (!result.replyIsJson) return messages::kUnreadableReply;
  const Text& reply = result.reply;
  const Text shown = reply.size() > 200 ? reply.substr(0, 200) + "..." : reply;
  return messages::kNotConfirmed + AnsiToUtf8(shown);
}

std::string AccountStopNotice(const ServiceResult& result, const std::string& shownKey,
                              int notSent) {
  const char* cause = messages::kForbiddenStop;
  const char* advice = "";
  switch (AccountFailureOf(result)) {
    case AccountFailure::kBadToken:
      cause = messages::kBadTokenStop;
      advice = messages::kCheckAccountAdvice;
      break;
    case AccountFailure::kExpiredToken:
      cause = messages::kExpiredTokenStop;
      advice = messages::kCheckClockAdvice;
      break;
    case AccountFailure::kClockSkewed:
      cause = messages::kClockSkewedStop;
      advice = messages::kCheckClockAdvice;
      break;
    case AccountFailure::kNoSuchBucket:
      cause = messages::kNoSuchBucketStop;
      advice = messages::kCheckBucketAdvice;
      break;
    case AccountFailure::kOutsideScope:
      cause = messages::kOutsideScopeStop;
      break;
    case AccountFailure::kForbidden:
    case AccountFailure::kNone:
      break;
  }
  const std::string words =
      result.error.empty() ? "HTTP " + std::to_string(result.status) : AnsiToUtf8(result.error);
  std::string notice = std::string(messages::kUploadStopped) + cause + "（" + words + "）" +
                       advice + "。" + shownKey + messages::kNotStoredAfterKey;
  if (notSent > 0) {
    notice += messages::kNotSentBefore + std::to_string(notSent) + messages::kNotSentAfter;
  }
  return notice + "。\r\n";
}

}  // namespace tessellon
