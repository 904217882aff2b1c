#include "app/workspace/drop_command.h"

#include "app/workspace/picture_naming.h"
#include "app/workspace/working_folder.h"
#include "imaging/picture_slicing.h"
#include "platform/file_io.h"

namespace tessellon {
namespace fs = std::filesystem;

DropOutcome DropPicture(const std::vector<fs::path>& dropped, const fs::path& workingFolder) {
  DropOutcome outcome;
  if (dropped.empty()) return outcome;
  const fs::path& file = dropped.front();
  outcome.file = file;
  outcome.severalDropped = dropped.size() > 1;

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
  if (fs::is_regular_file(file, ec) && fs::file_size(file, ec) > kMaxPictureFileBytes && !ec) {
    // Read as a file that cannot be read: no picture, nothing held in memory.
    outcome.notice.code = ReasonCode::kTooLarge;
  } else {
    picture.data = ReadWholeFile(file);
  }
  const PictureSize size = MeasurePicture(picture.data);
  picture.sourceWidth = size.width;
  picture.sourceHeight = size.height;
  picture.width = size.width;
  picture.height = size.height;
  if (size.failure == DecodeFailure::kDamaged) outcome.notice.code = ReasonCode::kDamaged;
  outcome.sliceCount = ProposeSliceCount(picture.sourceHeight);

  EmptyFolder(workingFolder);
  outcome.picture = std::move(picture);
  return outcome;
}

}  // namespace tessellon
