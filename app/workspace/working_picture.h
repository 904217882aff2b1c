// The picture the commands work on: where it was dropped from, its names, its
// size as dropped, and the bytes the picture box holds (the dropped file's, or
// after a resize the resized copy's) with their size.
//
// The drop measures the picture once and a resize knows the size it made, so
// whoever replaces `data` sets `width` and `height` with it; the publish plan
// reads the size from here and decodes nothing.
//
// Smart cuts need the picture's CutProfile, which costs a decode: it is
// computed once, the first time a plan asks for it (CutProfileOf), and kept
// here, so plans made again as a count is typed cost nothing more. The window
// computes it ahead on a worker of its own and stores it here when it comes.
// Whoever replaces `data` drops it (cutProfile.reset()). The picture belongs
// to the thread that makes its plans (the window's, or the command's).

#ifndef TESSELLON_APP_WORKSPACE_WORKING_PICTURE_H_
#define TESSELLON_APP_WORKSPACE_WORKING_PICTURE_H_

#include <cstdint>
#include <filesystem>
#include <memory>

#include "app/workspace/picture_bytes.h"
#include "codec/text.h"
#include "imaging/cut_profile.h"

namespace tessellon {

struct WorkingPicture {
  std::filesystem::path sourceFile;  // the dropped file
  Text pictureName;                  // file name without its extension
  Text pictureExtension;             // ".png", or empty
  std::int32_t sourceWidth = 0;      // as dropped
  std::int32_t sourceHeight = 0;
  PictureBytes data;       // what the picture box holds; copies share it
  std::int32_t width = 0;  // the size of `data`, 0 x 0 when it is no picture
  std::int32_t height = 0;
  bool resized = false;  // data is a resized copy made since the drop
  // The profile of `data` once computed; shared by copies of the picture.
  mutable std::shared_ptr<const CutProfile> cutProfile;
};

// The CutProfile of `picture.data`, computed on the first call and kept in
// `picture.cutProfile`. An empty profile (0 x 0) when the data does not decode;
// smart cuts then fall back to equal ones, and the upload reports the damage.
const CutProfile& CutProfileOf(const WorkingPicture& picture);

// The path of the resized copy in the working folder: name and extension.
std::filesystem::path ResizedCopyPath(const std::filesystem::path& workingFolder,
                                      const WorkingPicture& picture);

// A Text as a native path, and back. Nothing when the text (or path) cannot be
// represented in the other encoding.
std::filesystem::path TextToPath(const Text& text);
bool PathToText(const std::filesystem::path& path, Text* text);

}  // namespace tessellon

#endif  // TESSELLON_APP_WORKSPACE_WORKING_PICTURE_H_
