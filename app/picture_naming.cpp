#include "app/picture_naming.h"

#include <string>

namespace tessellon {
namespace {

// The offset where the file name starts. Code page 936 trail bytes are never
// below 0x40, so a byte "/" or "\" is always a separator of its own.
size_t FileNameStart(const Text& path) {
  size_t at = path.find_last_of("/\\");
  return at == Text::npos ? 0 : at + 1;
}

}  // namespace

Text SplitFileName(const Text& path, bool whole) {
  Text name = path.substr(FileNameStart(path));
  if (!whole) {
    size_t dot = name.rfind('.');
    if (dot != Text::npos) name.resize(dot);
  }
  return name;
}

Text PictureExtension(const Text& path) {
  Text name = SplitFileName(path, true);
  size_t dot = name.rfind('.');
  return dot == Text::npos ? Text() : name.substr(dot);
}

Text WholePictureKey(const Text& pictureName, const Text& extension) {
  return pictureName + extension;
}

Text StripKey(const Text& pictureName, int index, const Text& extension) {
  return pictureName + "_" + std::to_string(index) + extension;
}

Text StripFolderName(const Text& pictureName) {
  if (pictureName.find_first_not_of('.') == Text::npos) return "_" + pictureName;
  return pictureName;
}

int ProposeSliceCount(long long height) {
  if (height <= 500) return 1;
  return static_cast<int>(height / 500 + 1);
}

}  // namespace tessellon
