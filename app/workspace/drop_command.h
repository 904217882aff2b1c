// Taking a dropped picture: remembering where it came from, measuring it,
// reporting its size, proposing a strip count and emptying the working folder.

#ifndef TESSELLON_APP_WORKSPACE_DROP_COMMAND_H_
#define TESSELLON_APP_WORKSPACE_DROP_COMMAND_H_

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/workspace/working_picture.h"

namespace tessellon {

// Files larger than this are not loaded: no picture the program can handle
// (2^27 pixels) needs more.
inline constexpr std::uintmax_t kMaxPictureFileBytes = std::uintmax_t{1} << 30;

struct DropOutcome {
  // The new working picture; nothing when the drop was refused (a file name
  // that code page 936 cannot hold), in which case the old picture stays.
  std::optional<WorkingPicture> picture;
  std::string output;      // appended to the output box (UTF-8)
  std::string sliceCount;  // the proposed strip count, when a picture was taken
  std::string status;      // written to status panel 1 when not empty
  bool damaged = false;    // the file's header declares more than the file can hold
};

// Takes the first of `dropped` (several files get a notice that only one picture
// is taken at a time). A file that is no picture, or cannot be read, is still
// taken: it measures 0 x 0. So is a damaged one (found from its header and
// size alone, nothing decoded), with a notice. `workingFolder` is emptied
// whenever a picture is taken.
DropOutcome DropPicture(const std::vector<std::filesystem::path>& dropped,
                        const std::filesystem::path& workingFolder);

}  // namespace tessellon

#endif  // TESSELLON_APP_WORKSPACE_DROP_COMMAND_H_
