#include "app/pasted_picture.h"

#include "app/command_messages.h"
#include "app/file_io.h"
#include "app/working_folder.h"

namespace tessellon {
namespace fs = std::filesystem;

DropOutcome DropPastedPicture(const Bytes& png, const fs::path& fileName,
                              const fs::path& workingFolder) {
  const fs::path file = workingFolder / fileName;
  if (!EnsureFolderPath(workingFolder) || !WriteWholeFile(file, png)) {
    DropOutcome refused;
    refused.output = messages::kPasteWriteFailed + fileName.string() + "\r\n";
    return refused;
  }
  DropOutcome outcome = DropPicture({file}, workingFolder);
  if (outcome.picture) KeepPastedFile(*outcome.picture, workingFolder);
  return outcome;
}

void KeepPastedFile(const WorkingPicture& picture, const fs::path& workingFolder) {
  if (picture.resized || picture.data.empty() || picture.sourceFile.empty() ||
      picture.sourceFile.parent_path() != workingFolder) {
    return;
  }
  std::error_code ec;
  if (fs::exists(picture.sourceFile, ec) || ec) return;
  EnsureFolderPath(workingFolder);
  WriteWholeFile(picture.sourceFile, picture.data);
}

}  // namespace tessellon
