// Taking a dropped picture: remembering where it came from, measuring it,
// reporting its size, proposing a strip count and emptying the working folder.

#ifndef TESSELLON_APP_WORKSPACE_DROP_COMMAND_H_
#define TESSELLON_APP_WORKSPACE_DROP_COMMAND_H_

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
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
  // The file taken (the first picture of several), or when none was taken the
  // last file refused; empty when nothing was dropped.
  std::filesystem::path file;
  // Several files were dropped: those refused before `file`, each with its
  // own outcome (no picture, its notice), and the files after it, not read
  // yet, which are published after it, in the same job (publish_pages.h).
  std::vector<DropOutcome> skipped;
  std::vector<std::filesystem::path> queued;
  // The file is a pasted picture the program wrote (app/workspace/pasted_picture.h):
  // a kDisk notice means it could not be written, not read.
  bool pasted = false;
  // Why the picture is not what the file promised, or was not taken:
  //   kUnusableName  the file's path holds characters code page 936 cannot
  //                  (nothing taken);
  //   kDisk          the file could not be read, or a pasted picture could not
  //                  be written to its file (nothing taken; subject: the
  //                  file's name);
  //   kNotAFile      the path names no file, or a folder, a pipe, a device
  //                  (nothing taken; fileType says which);
  //   kNotAPicture   the bytes are no picture the program reads, an empty file
  //                  among them (nothing taken);
  //   kTooLarge      the file is over kMaxPictureFileBytes (nothing taken);
  //   kDamaged       its header declares more than the file holds (taken);
  //   kStopped       the read was stopped (nothing taken).
  Reason notice;
  // The proposed strip count, when a picture was taken; 0 otherwise.
  int sliceCount = 0;

  bool damaged() const { return notice.code == ReasonCode::kDamaged; }
};

// Takes the first picture of `dropped`: the files before it that are refused
// are kept in `skipped`, the files after it in `queued`, unread. A file that is no picture, cannot
// be read or is too large is refused with its reason, and the caller keeps the picture it had: a
// page must never be published from a text file or a missing one. A damaged
// picture (found from its header and size alone, nothing decoded) is taken,
// with a notice, so that it can be seen and refused at publishing.
// `workingFolder` is emptied whenever a picture is taken, and only then.
DropOutcome DropPicture(const std::vector<std::filesystem::path>& dropped,
                        const std::filesystem::path& workingFolder);

// The two halves of DropPicture, for a caller that reads off its own thread
// (the window): ReadDroppedPicture reads and measures and touches no folder,
// so it may run on any thread; a stop requested on `stop` ends it soon, with
// nothing taken (notice kStopped). SettleDroppedPicture then does, on the
// thread that owns the working folder, what taking the picture does to it:
// nothing for a refused drop; otherwise the folder is emptied and a pasted
// picture's file written again (see pasted_picture.h).
DropOutcome ReadDroppedPicture(const std::vector<std::filesystem::path>& dropped,
                               std::stop_token stop = {});
void SettleDroppedPicture(const DropOutcome& outcome, const std::filesystem::path& workingFolder);

}  // namespace tessellon

#endif  // TESSELLON_APP_WORKSPACE_DROP_COMMAND_H_
