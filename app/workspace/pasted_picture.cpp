#include "app/workspace/pasted_picture.h"

#include "app/workspace/working_folder.h"
#include "platform/file_io.h"

namespace tessellon {
namespace fs = std::filesystem;

DropOutcome DropPastedPicture(const Bytes& png, const fs::path& fileName,
                              const fs::path& workingFolder) {
  const fs::path file = workingFolder / fileName;
  if (!EnsureFolderPath(workingFolder) || !WriteWholeFile(file, png)) {
    DropOutcome refused;
    refused.file = file;
    refused.pasted = true;
    refused.notice.code = ReasonCode::kDisk;
    refused.notice.subject = fileName.string();
    return refused;
  }
  DropOutcome outcome = DropPicture({file}, workingFolder);
  // Taking the picture emptied the working folder, its file included.
  if (outcome.picture && !outcome.picture->data.empty()) {
    EnsureFolderPath(workingFolder);
    WriteWholeFile(outcome.picture->sourceFile, outcome.picture->data);
  }
  return outcome;
}

}  // namespace tessellon
