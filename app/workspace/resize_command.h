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

#include "app/outcome/reason.h"
#include "app/workspace/working_picture.h"

namespace tessellon {

enum class ResizeMode { kProportional, kFree, kNone };

// What a resize did, as values; app/present/workspace_text.h words it. The
// working folder was emptied in every case.
struct ResizeOutcome {
  bool pictureMissing = false;  // the picture box was empty: show the message box
  bool resized = false;         // the picture was replaced
  ResizeMode mode = ResizeMode::kNone;
  // Why a size was asked for but the picture was left as it was:
  //   kUsage        a side is not a positive whole number;
  //   kTooLarge     the size passes the picture bound (2^27 pixels);
  //   kNotAPicture  the picture cannot be read or resized (memory included);
  //   kDamaged      its data is cut short or corrupt;
  //   kDisk         the resized copy could not be written.
  Reason refusal;
  std::string width;        // the width as typed (UTF-8)
  std::string height;       // the height reported: as typed, or as worked out
  std::string heightField;  // new text of the height field; empty: leave it
  int sliceCount = 0;       // the proposed slice count once resized; 0: leave it
};

// Runs the resize on `picture` with the texts of the width and height fields.
// The working folder is emptied first.
ResizeOutcome ResizeWorkingPicture(WorkingPicture& picture, ResizeMode mode,
                                   const std::string& widthText, const std::string& heightText,
                                   const std::filesystem::path& workingFolder);

}  // namespace tessellon

#endif  // TESSELLON_APP_WORKSPACE_RESIZE_COMMAND_H_
