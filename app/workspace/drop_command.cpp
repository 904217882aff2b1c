#include "app/workspace/drop_command.h"

#include "app/present/command_messages.h"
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

  WorkingPicture picture;
  picture.sourceFile = file;
  Text sourcePath;
  if (!PathToText(file, &sourcePath)) {
    outcome.output = std::string(messages::kUnusableFileName) + file.string() + "\r\n";
    return outcome;
  }
  if (dropped.size() > 1) {
    outcome.output = std::string(messages::kOnlyOnePicture) + file.filename().string() + "\r\n";
  }
  picture.pictureName = SplitFileName(sourcePath, false);
  picture.pictureExtension = PictureExtension(sourcePath);
  std::error_code ec;
  if (fs::is_regular_file(file, ec) && fs::file_size(file, ec) > kMaxPictureFileBytes && !ec) {
    // Read as a file that cannot be read: no picture, nothing held in memory.
    outcome.output += messages::kFileTooLarge + file.filename().string() + "\r\n";
  } else {
    picture.data = ReadWholeFile(file);
  }
  const PictureSize size = MeasurePicture(picture.data);
  picture.sourceWidth = size.width;
  picture.sourceHeight = size.height;
  picture.width = size.width;
  picture.height = size.height;
  if (size.failure == DecodeFailure::kDamaged) {
    outcome.damaged = true;
    outcome.output += messages::kDamagedOnDrop + file.filename().string() + "\r\n";
  }

  outcome.output += messages::kPictureInfo + std::to_string(picture.sourceWidth) +
                    messages::kHeightCaption + std::to_string(picture.sourceHeight);
  int count = ProposeSliceCount(picture.sourceHeight);
  outcome.sliceCount = std::to_string(count);
  if (count == 1) outcome.status = messages::kNoSlicingNeeded;
  if (outcome.damaged) outcome.status = messages::kPictureDamaged;

  EmptyFolder(workingFolder);
  outcome.picture = std::move(picture);
  return outcome;
}

}  // namespace tessellon
