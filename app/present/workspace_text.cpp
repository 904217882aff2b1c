#include "app/present/workspace_text.h"

#include "app/present/command_messages.h"
#include "platform/utf8_path.h"

namespace tessellon {

namespace {

// The notice of `outcome`'s own file: DropText without the files refused
// before it.
std::string OneFileText(const DropOutcome& outcome) {
  const std::string name = Utf8FromPath(outcome.file.filename());
  switch (outcome.notice.code) {
    case ReasonCode::kUnusableName:
      return messages::kUnusableFileName + Utf8FromPath(outcome.file) + "\r\n";
    case ReasonCode::kDisk:
      if (outcome.pasted) return messages::kPasteWriteFailed + outcome.notice.subject + "\r\n";
      break;
    default:
      break;
  }
  std::string text;
  if (!outcome.queued.empty()) {
    // The pictures after the first are published after it, in one job.
    text += messages::kSeveralPicturesBefore + std::to_string(outcome.queued.size() + 1) +
            messages::kSeveralPicturesAfter + name;
    for (std::size_t i = 0; i < outcome.queued.size(); ++i) {
      if (i + 1 == static_cast<std::size_t>(messages::kQueuedNamedAtMost)) {
        text += messages::kMoreNotNamed;
        break;
      }
      text += messages::kKeySeparator + Utf8FromPath(outcome.queued[i].filename());
    }
    text += "\r\n";
  }
  switch (outcome.notice.code) {
    case ReasonCode::kTooLarge:
      text += messages::kFileTooLarge + name + "\r\n";
      break;
    case ReasonCode::kNotAPicture:
      text += messages::kNotAPictureOnDrop + name + "\r\n";
      break;
    case ReasonCode::kDisk:
      text += messages::kUnreadableOnDrop + name + "\r\n";
      break;
    case ReasonCode::kNotAFile:
      text += (outcome.notice.fileType == std::filesystem::file_type::not_found
                   ? messages::kMissingOnDrop
                   : messages::kNotAFileOnDrop) +
              name + "\r\n";
      break;
    default:
      break;
  }
  if (outcome.damaged()) text += DamagedOnDropText(outcome.file);
  if (outcome.picture) {
    text += messages::kPictureInfo + std::to_string(outcome.picture->sourceWidth) +
            messages::kHeightCaption + std::to_string(outcome.picture->sourceHeight);
  }
  return text;
}

}  // namespace

std::string DropText(const DropOutcome& outcome) {
  if (outcome.file.empty()) return {};
  std::string text;
  for (const DropOutcome& skipped : outcome.skipped) text += OneFileText(skipped);
  return text + OneFileText(outcome);
}

std::string DamagedOnDropText(const std::filesystem::path& file) {
  return messages::kDamagedOnDrop + Utf8FromPath(file.filename()) + "\r\n";
}

std::string ReadingPictureStatus(const std::filesystem::path& file) {
  return messages::kReadingPicture + Utf8FromPath(file.filename());
}

std::string DropStatus(const DropOutcome& outcome) {
  if (!outcome.picture) return {};
  if (outcome.damaged()) return messages::kPictureDamaged;
  if (outcome.sliceCount == 1) return messages::kNoSlicingNeeded;
  return {};
}

std::string ResizeRefusalText(const Reason& refusal) {
  switch (refusal.code) {
    case ReasonCode::kUsage:
      return messages::kBadSize;
    case ReasonCode::kTooLarge:
      return messages::kSizeTooLarge;
    case ReasonCode::kDamaged:
      return messages::kDamagedNotResized;
    case ReasonCode::kDisk:
      return messages::kResizeWriteFailed;
    default:
      return messages::kNotAPicture;
  }
}

std::string ResizeText(const ResizeOutcome& outcome) {
  if (outcome.pictureMissing) return messages::kResetNotice;
  std::string text = messages::kResetNotice;
  if (!outcome.refusal.ok()) {
    return text + messages::kResizeRefused + ResizeRefusalText(outcome.refusal);
  }
  if (!outcome.resized) return text;
  return text +
         (outcome.mode == ResizeMode::kProportional ? messages::kResizeDone
                                                    : messages::kResizeDoneFree) +
         messages::kYes + messages::kWidthCaption + outcome.width + messages::kHeightCaption +
         outcome.height + "\r\n";
}

std::string HandoverRefusedNotice(HandoverBusy why, const std::string& fileName) {
  const bool uploading = why == HandoverBusy::kUploading;
  return (uploading ? messages::kUploadingNotLoaded : messages::kDialogNotLoaded) + fileName +
         (uploading ? messages::kAfterUploadAdvice : messages::kAfterDialogAdvice) + "\r\n";
}

std::string HandoverRefusedMessage(HandoverBusy why, const std::string& fileName) {
  const bool uploading = why == HandoverBusy::kUploading;
  return messages::kHandoverNotOpened + fileName +
         (uploading ? messages::kHandoverWhileUploading : messages::kHandoverWhileDialog) +
         (uploading ? messages::kAfterUploadAdvice : messages::kAfterDialogAdvice);
}

}  // namespace tessellon
