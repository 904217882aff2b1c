#include "app/workspace/picture_naming.h"

#include <filesystem>
#include <string>

namespace tessellon {
namespace {

// Whether "\" separates folders in a path, as it does where it is the system's
// own separator (Windows). Elsewhere it is an ordinary character of a file
// name: "back\slash.png" is one name.
constexpr bool kBackslashSeparates = std::filesystem::path::preferred_separator == '\\';

// The offset where the file name starts: after the last separator. The path is
// read a character at a time: a code page 936 trail byte may be 0x5C, the byte
// of "\", and is never a separator; "/" (0x2F) is below every trail byte.
size_t FileNameStart(const Text& path) {
  size_t start = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    const auto byte = static_cast<unsigned char>(path[i]);
    if (byte >= 0x81 && byte <= 0xFE) {
      ++i;  // a lead byte: the next byte belongs to the same character
    } else if (byte == '/' || (kBackslashSeparates && byte == '\\')) {
      start = i + 1;
    }
  }
  return start;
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
