// Resizing the working picture, in proportion to the dropped file or freely.
//
// The picture is rescaled by box averaging and kept as a PNG file, the resized
// copy in the working folder; the picture box then holds its bytes. Sizes that
// cannot be made (not a positive number, or past the picture bound) and pictures
// that cannot be read are refused with a notice and leave the picture as it was.

#ifndef TESSELLON_APP_WORKSPACE_RESIZE_COMMAND_H_
#define TESSELLON_APP_WORKSPACE_RESIZE_COMMAND_H_

#include <cstdint>
#include <filesystem>
#include <string>

#include "app/workspace/working_picture.h"

namespace tessellon {

enum class ResizeMode { kProportional, kFree, kNone };

struct ResizeOutcome {
  bool pictureMissing = false;  // the picture box was empty: show the message box
  bool resized = false;         // the picture was replaced
  std::string output;           // appended to the output box (UTF-8)
  std::string heightField;      // new text of the height field; empty: leave it
  std::string sliceCount;       // new slice count; empty: leave it
};

// Runs the resize on `picture` with the texts of the width and height fields.
// The working folder is emptied first, with its notice.
ResizeOutcome ResizeWorkingPicture(WorkingPicture& picture, ResizeMode mode,
                                   const std::string& widthText, const std::string& heightText,
                                   const std::filesystem::path& workingFolder);

}  // namespace tessellon

#endif  // TESSELLON_APP_WORKSPACE_RESIZE_COMMAND_H_
