#include "app/working_picture.h"

#include "codec/encoding.h"

namespace tessellon {

std::filesystem::path TextToPath(const Text& text) {
  return std::filesystem::path(AnsiToUtf8(text));
}

bool PathToText(const std::filesystem::path& path, Text* text) {
  std::optional<Text> converted = Utf8ToAnsiChecked(path.string());
  if (!converted) return false;
  *text = *converted;
  return true;
}

std::filesystem::path ResizedCopyPath(const std::filesystem::path& workingFolder,
                                      const WorkingPicture& picture) {
  return workingFolder / TextToPath(picture.pictureName + picture.pictureExtension);
}

}  // namespace tessellon
