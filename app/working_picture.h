// The picture the commands work on: where it was dropped from, its names, its
// size as dropped, and the bytes the picture box holds (the dropped file's, or
// after a resize the resized copy's) with their size.
//
// The drop measures the picture once and a resize knows the size it made, so
// whoever replaces `data` sets `width` and `height` with it; the publish plan
// reads the size from here and decodes nothing.

#ifndef TESSELLON_APP_WORKING_PICTURE_H_
#define TESSELLON_APP_WORKING_PICTURE_H_

#include <cstdint>
#include <filesystem>

#include "codec/text.h"

namespace tessellon {

struct WorkingPicture {
  std::filesystem::path sourceFile;  // the dropped file
  Text pictureName;                  // file name without its extension
  Text pictureExtension;             // ".png", or empty
  std::int32_t sourceWidth = 0;      // as dropped
  std::int32_t sourceHeight = 0;
  Bytes data;              // what the picture box holds
  std::int32_t width = 0;  // the size of `data`, 0 x 0 when it is no picture
  std::int32_t height = 0;
  bool resized = false;  // data is a resized copy made since the drop
};

// The path of the resized copy in the working folder: name and extension.
std::filesystem::path ResizedCopyPath(const std::filesystem::path& workingFolder,
                                      const WorkingPicture& picture);

// A Text as a native path, and back. Nothing when the text (or path) cannot be
// represented in the other encoding.
std::filesystem::path TextToPath(const Text& text);
bool PathToText(const std::filesystem::path& path, Text* text);

}  // namespace tessellon

#endif  // TESSELLON_APP_WORKING_PICTURE_H_
