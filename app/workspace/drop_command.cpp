#include "app/workspace/drop_command.h"

#include "app/workspace/picture_naming.h"
#include "app/workspace/working_folder.h"
#include "imaging/picture_slicing.h"
#include "platform/file_io.h"

namespace tessellon {
namespace fs = std::filesystem;

DropOutcome DropPicture(const std::vector<fs::path>& dropped, const fs::path& workingFolder) {
  DropOutcome outcome = ReadDroppedPicture(dropped);
  SettleDroppedPicture(outcome, workingFolder);
  return outcome;
}

void SettleDroppedPicture(const DropOutcome& outcome, const fs::path& workingFolder) {
  if (!outcome.picture) return;
  EmptyFolder(workingFolder);
  // Taking the picture emptied the working folder, a pasted picture's file
  // included: it is written again for the user to find.
  if (outcome.pasted && !outcome.picture->data.empty()) {
    EnsureFolderPath(workingFolder);
    WriteWholeFile(outcome.picture->sourceFile, outcome.picture->data);
  }
}

namespace {

// Reads and measures `file` alone.
DropOutcome ReadOneFile(const fs::path& file, std::stop_token stop) {
  DropOutcome outcome;
  outcome.file = file;

  WorkingPicture picture;
  picture.sourceFile = file;
  Text sourcePath;
  if (!PathToText(file, &sourcePath)) {
    outcome.notice.code = ReasonCode::kUnusableName;
    return outcome;
  }
  picture.pictureName = SplitFileName(sourcePath, false);
  picture.pictureExtension = PictureExtension(sourcePath);
  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  if (!fs::is_regular_file(status)) {
    outcome.notice.code = ReasonCode::kNotAFile;
    outcome.notice.fileType =
        status.type() == fs::file_type::none ? fs::file_type::not_found : status.type();
    return outcome;
  }
  const std::uintmax_t bytes = fs::file_size(file, ec);
  if (!ec && bytes > kMaxPictureFileBytes) {
    // Refused before reading: nothing of it is held in memory.
    outcome.notice.code = ReasonCode::kTooLarge;
    return outcome;
  }
  std::optional<Bytes> data = ReadFile(file, kMaxPictureFileBytes, stop);
  if (stop.stop_requested()) {
    outcome.notice.code = ReasonCode::kStopped;
    return outcome;
  }
  if (!data) {
    outcome.notice.code = ReasonCode::kDisk;
    return outcome;
  }
  picture.data = std::move(*data);
  const PictureSize size = MeasurePicture(picture.data);
  if (size.failure == DecodeFailure::kNotAPicture ||
      (size.failure == DecodeFailure::kNone && (size.width <= 0 || size.height <= 0))) {
    outcome.notice.code = ReasonCode::kNotAPicture;
    return outcome;
  }
  picture.sourceWidth = size.width;
  picture.sourceHeight = size.height;
  picture.width = size.width;
  picture.height = size.height;
  if (size.failure == DecodeFailure::kDamaged) outcome.notice.code = ReasonCode::kDamaged;
  outcome.sliceCount = ProposeSliceCount(picture.sourceHeight);
  outcome.picture = std::move(picture);
  return outcome;
}

}  // namespace

DropOutcome ReadDroppedPicture(const std::vector<fs::path>& dropped, std::stop_token stop) {
  std::vector<DropOutcome> skipped;
  for (std::size_t i = 0; i < dropped.size(); ++i) {
    DropOutcome outcome = ReadOneFile(dropped[i], stop);
    const bool last = i + 1 == dropped.size();
    if (outcome.picture || last || outcome.notice.code == ReasonCode::kStopped) {
      if (outcome.picture)
        outcome.queued.assign(dropped.begin() + static_cast<long>(i) + 1, dropped.end());
      outcome.skipped = std::move(skipped);
      return outcome;
    }
    skipped.push_back(std::move(outcome));
  }
  return DropOutcome();
}

}  // namespace tessellon
