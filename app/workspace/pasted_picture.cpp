#include "app/workspace/pasted_picture.h"

#include "app/workspace/working_folder.h"
#include "platform/file_io.h"
#include "platform/utf8_path.h"

namespace tessellon {
namespace fs = std::filesystem;

std::optional<DropOutcome> WritePastedPicture(const Bytes& png, const fs::path& fileName,
                                              const fs::path& workingFolder) {
  const fs::path file = workingFolder / fileName;
  if (EnsureFolderPath(workingFolder) && WriteWholeFile(file, png)) return std::nullopt;
  DropOutcome refused;
  refused.file = file;
  refused.pasted = true;
  refused.notice.code = ReasonCode::kDisk;
  refused.notice.subject = Utf8FromPath(fileName);
  return refused;
}

DropOutcome ReadPastedPicture(const fs::path& file, std::stop_token stop) {
  DropOutcome outcome = ReadDroppedPicture({file}, std::move(stop));
  // Its file is to be written again once the working folder was emptied.
  if (outcome.picture) outcome.pasted = true;
  return outcome;
}

DropOutcome DropPastedPicture(const Bytes& png, const fs::path& fileName,
                              const fs::path& workingFolder) {
  if (std::optional<DropOutcome> refused = WritePastedPicture(png, fileName, workingFolder)) {
    return std::move(*refused);
  }
  DropOutcome outcome = ReadPastedPicture(workingFolder / fileName);
  SettleDroppedPicture(outcome, workingFolder);
  return outcome;
}

}  // namespace tessellon
