#include "app/present/publish_text.h"

#include <cstdio>

#include "app/present/cdn_refresh_notice.h"
#include "app/present/command_messages.h"
#include "app/present/service_failure.h"

namespace tessellon {
namespace {

// The service's answer to an insert over a key that holds other content.
constexpr int kFileExistsStatus = 614;

// `keys` joined by the list separator.
std::string KeyList(const std::vector<std::string>& keys) {
  std::string list;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) list += messages::kKeySeparator;
    list += keys[i];
  }
  return list;
}

// Why a picture was not stored, after its key.
std::string NotStoredReason(const Reason& reason) {
  switch (reason.code) {
    case ReasonCode::kDisk:
      return messages::kStripWriteFailed;
    case ReasonCode::kNameTooLong:
      return messages::kStripNameTooLong;
    case ReasonCode::kUnusableName:
      return messages::kUnusableFolderPath;
    default:
      return ServiceFailureReason(reason.service);
  }
}

// Why nothing of a picture was sent.
const char* NotSentNotice(const Reason& reason) {
  switch (reason.code) {
    case ReasonCode::kEncodeFailed:
      return messages::kEncodeFailed;
    case ReasonCode::kDamaged:
      return messages::kDamagedNotUploaded;
    case ReasonCode::kTooLarge:
      return messages::kTooLargeNotUploaded;
    case ReasonCode::kNoMemory:
      return messages::kNoMemoryNotUploaded;
    default:
      return messages::kSliceFailed;
  }
}

}  // namespace

std::string PublishNoteText(const PublishNote& note) {
  switch (note.kind) {
    case PublishNote::Kind::kStored:
      return note.line;
    case PublishNote::Kind::kRefused:
      return PlanRefusalText(note.reason);
    case PublishNote::Kind::kNotStored:
      if (note.reason.code == ReasonCode::kService &&
          note.reason.service.status == kFileExistsStatus) {
        return messages::kExistsBefore + note.key + messages::kExistsAfter;
      }
      return messages::kUploadFailedLine + note.key + "，" + NotStoredReason(note.reason) + "\r\n";
    case PublishNote::Kind::kAccountStop:
      return AccountStopNotice(note.reason.service, note.key, note.notSent);
    case PublishNote::Kind::kStopped:
      return messages::kCancelledNotStored + KeyList(note.keys) + "\r\n";
    case PublishNote::Kind::kNotSent:
      return NotSentNotice(note.reason);
    case PublishNote::Kind::kPartlySent:
      return (note.reason.code == ReasonCode::kDamaged ? messages::kDamagedPartlyUploaded
                                                       : messages::kSliceFailedPartly) +
             KeyList(note.keys) + "\r\n";
    case PublishNote::Kind::kCdnRefresh:
      return CdnRefreshNotice(note.refresh);
  }
  return {};
}

std::string PlanRefusalText(const Reason& refusal) {
  if (refusal.code == ReasonCode::kTooLarge) {
    return messages::kTooLongForFormat + std::to_string(refusal.limit) +
           messages::kTooLongForFormatAfter;
  }
  return refusal.field == ReasonField::kSite ? messages::kBadSiteAddress : messages::kBadSliceCount;
}

std::string PublishStatusText(PublishEnd end, double seconds) {
  switch (end) {
    case PublishEnd::kNone:
      break;
    case PublishEnd::kDone: {
      char shown[32];
      std::snprintf(shown, sizeof shown, "%.1f", seconds);
      return messages::kDoneIn + std::string(shown) + messages::kSeconds;
    }
    case PublishEnd::kSomeFailed:
      return messages::kSomeUploadsFailed;
    case PublishEnd::kCancelled:
      return messages::kCancelled;
  }
  return {};
}

}  // namespace tessellon
