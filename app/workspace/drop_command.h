// Taking a dropped picture: remembering where it came from, measuring it,
// reporting its size, proposing a strip count and emptying the working folder.

#ifndef TESSELLON_APP_WORKSPACE_DROP_COMMAND_H_
#define TESSELLON_APP_WORKSPACE_DROP_COMMAND_H_

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/outcome/reason.h"
#include "app/workspace/working_picture.h"

namespace tessellon {

// Files larger than this are not loaded: no picture the program can handle
// (2^27 pixels) needs more.
inline constexpr std::uintmax_t kMaxPictureFileBytes = std::uintmax_t{1} << 30;

// What taking a picture gave, as values; app/present/workspace_text.h words it.
struct DropOutcome {
  // The new working picture; nothing when the drop was refused, in which case
  // the old picture stays.
  std::optional<WorkingPicture> picture;
  // The file taken (the first of several); empty when nothing was dropped.
  std::filesystem::path file;
  // More than one file was dropped: only `file` was taken.
  bool severalDropped = false;
  // Why the picture is not what the file promised, or was not taken:
  //   kUnusableName  the file's path holds characters code page 936 cannot
  //                  (nothing taken);
  //   kDisk          a pasted picture could not be written to its file
  //                  (nothing taken; subject: the file's name);
  //   kTooLarge      the file is over kMaxPictureFileBytes (taken, 0 x 0);
  //   kDamaged       its header declares more than the file holds (taken).
  Reason notice;
  // The proposed strip count, when a picture was taken; 0 otherwise.
  int sliceCount = 0;

  bool damaged() const { return notice.code == ReasonCode::kDamaged; }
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
