// Taking a picture pasted from the clipboard as the working picture.
//
// A copied picture has no file, and a working picture is taken from one. So
// the pasted picture is written to the working folder under the name the
// window gives it (after the time of the paste) and taken as a drop of that
// file; since taking a picture empties the working folder, the file is written
// again afterwards, for the user to find. The upload sends the picture's bytes
// as taken, so a later emptying that removes the file changes nothing.
//
// Plain functions over files, no Qt; called on the GUI thread by the window.

#ifndef TESSELLON_APP_WORKSPACE_PASTED_PICTURE_H_
#define TESSELLON_APP_WORKSPACE_PASTED_PICTURE_H_

#include <filesystem>
#include <optional>
#include <stop_token>

#include "app/workspace/drop_command.h"
#include "app/workspace/working_picture.h"
#include "codec/text.h"

namespace tessellon {

// Writes `png` to `workingFolder`/`fileName` (creating the folder) and takes it
// as DropPicture takes a dropped file; the file exists afterwards. When it
// cannot be written, the outcome holds no picture and the notice kDisk with
// the file's name.
DropOutcome DropPastedPicture(const Bytes& png, const std::filesystem::path& fileName,
                              const std::filesystem::path& workingFolder);

// The steps of DropPastedPicture, for a caller that reads off its own thread
// (see ReadDroppedPicture): WritePastedPicture writes the file and gives the
// refusal when it cannot (nothing when it was written); ReadPastedPicture
// reads it on any thread; SettleDroppedPicture finishes on the folder's thread.
std::optional<DropOutcome> WritePastedPicture(const Bytes& png,
                                              const std::filesystem::path& fileName,
                                              const std::filesystem::path& workingFolder);
DropOutcome ReadPastedPicture(const std::filesystem::path& file, std::stop_token stop = {});

}  // namespace tessellon

#endif  // TESSELLON_APP_WORKSPACE_PASTED_PICTURE_H_
