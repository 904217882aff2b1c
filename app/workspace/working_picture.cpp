#include "app/workspace/working_picture.h"

#include "codec/encoding.h"
#include "imaging/cut_profile.h"
#include "platform/utf8_path.h"

namespace tessellon {

std::filesystem::path TextToPath(const Text& text) { return PathFromUtf8(AnsiToUtf8(text)); }

bool PathToText(const std::filesystem::path& path, Text* text) {
  std::optional<Text> converted = Utf8ToAnsiChecked(Utf8FromPath(path));
  if (!converted) return false;
  *text = *converted;
  return true;
}

const CutProfile& CutProfileOf(const WorkingPicture& picture) {
  if (!picture.cutProfile) {
    auto profile = std::make_shared<CutProfile>();
    ComputeCutProfile(picture.data, *profile);
    picture.cutProfile = std::move(profile);
  }
  return *picture.cutProfile;
}

std::filesystem::path ResizedCopyPath(const std::filesystem::path& workingFolder,
                                      const WorkingPicture& picture) {
  return workingFolder / TextToPath(picture.pictureName + picture.pictureExtension);
}

}  // namespace tessellon
