#include "app/present/pages_text.h"

#include <algorithm>

#include "app/present/command_messages.h"
#include "platform/utf8_path.h"

namespace tessellon {
namespace {

// Why a picture could not be taken, as a drop reads it.
const char* SkippedReason(const Reason& reason) {
  switch (reason.code) {
    case ReasonCode::kNotAFile:
      return reason.fileType == std::filesystem::file_type::not_found ? messages::kPageMissing
                                                                      : messages::kPageNotAFile;
    case ReasonCode::kNotAPicture:
      return messages::kPageNotAPicture;
    case ReasonCode::kTooLarge:
      return messages::kPageTooLarge;
    case ReasonCode::kUnusableName:
      return messages::kPageUnusableName;
    case ReasonCode::kDamaged:
      return messages::kPageDamaged;
    default:
      return messages::kPageUnreadable;
  }
}

}  // namespace

std::string PageNoteText(const PageNote& note) {
  switch (note.kind) {
    case PageNote::Kind::kHeading:
      return messages::kPageHeadingBefore + Utf8FromPath(note.file.filename()) +
             messages::kPageHeadingAfter;
    case PageNote::Kind::kSkipped:
      if (note.reason.ok() && !note.notice.empty()) return note.notice;
      return SkippedReason(note.reason) + std::string(messages::kPageSkipped) +
             Utf8FromPath(note.file.filename()) + "\r\n";
    case PageNote::Kind::kNotStarted: {
      std::string text = messages::kPagesNotStarted;
      for (std::size_t i = 0; i < note.files.size(); ++i) {
        if (i > 0) text += messages::kKeySeparator;
        text += Utf8FromPath(note.files[i].filename());
      }
      return text + "\r\n";
    }
  }
  return {};
}

std::string PagesProgressPrefix(const PagesProgress& progress) {
  if (progress.pages <= 1) return {};
  const int shown = std::min(progress.page + 1, progress.pages);
  return messages::kPagesProgressBefore + std::to_string(shown) + "/" +
         std::to_string(progress.pages) + messages::kPagesProgressAfter;
}

}  // namespace tessellon
