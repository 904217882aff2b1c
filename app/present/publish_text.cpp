#include "app/present/publish_text.h"

#include <algorithm>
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

// The pictures of a notice that names them after their count: every key up
// to kNamedAtMost, then a mark that there are more.
std::string FirstKeys(const std::vector<std::string>& keys) {
  const std::size_t named = std::min<std::size_t>(keys.size(), messages::kNamedAtMost);
  std::string list = KeyList(std::vector<std::string>(keys.begin(), keys.begin() + named));
  if (named < keys.size()) list += messages::kMoreNotNamed;
  return list;
}

// The pictures not stored for one reason: the key of one alone, else their
// count (the keys follow the reason, see FirstKeys).
std::string FailedPictures(const std::vector<std::string>& keys) {
  if (keys.size() == 1) return keys.front();
  return std::to_string(keys.size()) + messages::kPicturesCounted;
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

// The notice of `keys`, not stored for `reason`.
std::string NotStoredText(const std::vector<std::string>& keys, const Reason& reason) {
  // One picture is named where the count would stand; several are counted,
  // and named after the reason, so that the reason is read before the list.
  const std::string names =
      keys.size() > 1 ? std::string(messages::kNamesBefore) + FirstKeys(keys) : std::string();
  if (reason.code == ReasonCode::kService && reason.service.status == kFileExistsStatus) {
    return messages::kExistsBefore + FailedPictures(keys) + names + messages::kExistsAfter;
  }
  return messages::kUploadFailedLine + FailedPictures(keys) + "，" + NotStoredReason(reason) +
         names + "\r\n";
}

}  // namespace

std::string PublishNoteText(const PublishNote& note) {
  switch (note.kind) {
    case PublishNote::Kind::kStored:
      return note.line;
    case PublishNote::Kind::kRefused:
      return PlanRefusalText(note.reason);
    case PublishNote::Kind::kNotStored:
      return NotStoredText(note.keys, note.reason);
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

std::string FailedSoFarText(int failed) {
  if (failed <= 0) return {};
  return messages::kFailedSoFarBefore + std::to_string(failed) + messages::kFailedSoFarAfter;
}

std::string AlreadyStoredText(int count) {
  if (count <= 0) return {};
  return std::to_string(count) + messages::kAlreadyStoredAfter;
}

std::string UploadingStatusText(const std::string& key, int percent, int failed) {
  std::string status = messages::kUploading;
  if (key.empty()) {
    status.pop_back();  // the blank before the key
  } else {
    status += key + "：" + std::to_string(percent) + "%";
  }
  return status + FailedSoFarText(failed);
}

std::string RetryButtonTip(int toSend) {
  if (toSend <= 0) return messages::kNothingToRetry;
  return messages::kRetryBefore + std::to_string(toSend) + messages::kRetryAfter;
}

namespace {

std::string EndText(PublishEnd end, double seconds) {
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

}  // namespace

std::string PublishStatusText(PublishEnd end, double seconds, int alreadyStored) {
  std::string text = EndText(end, seconds);
  if (alreadyStored > 0 && end != PublishEnd::kNone)
    text += "，" + AlreadyStoredText(alreadyStored);
  return text;
}

}  // namespace tessellon
