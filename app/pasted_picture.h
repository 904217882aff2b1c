// Taking a picture pasted from the clipboard as the working picture.
//
// A copied picture has no file, yet an upload of the whole picture sends the
// working picture's own file. So the pasted picture is written to the working
// folder under the name the window gives it (after the time of the paste) and
// taken as a drop of that file; since taking a picture empties the working
// folder, the file is written again afterwards. Later emptyings (a resize that
// fails, for one) may remove it too: KeepPastedFile puts it back.
//
// Plain functions over files, no Qt; called on the GUI thread by the window.

#ifndef TESSELLON_APP_PASTED_PICTURE_H_
#define TESSELLON_APP_PASTED_PICTURE_H_

#include <filesystem>

#include "app/drop_command.h"
#include "app/working_picture.h"
#include "codec/text.h"

namespace tessellon {

// Writes `png` to `workingFolder`/`fileName` (creating the folder) and takes it
// as DropPicture takes a dropped file; the file exists afterwards. When it
// cannot be written, the outcome holds no picture and the notice
// messages::kPasteWriteFailed with the file's name.
DropOutcome DropPastedPicture(const Bytes& png, const std::filesystem::path& fileName,
                              const std::filesystem::path& workingFolder);

// When `picture` is one kept in `workingFolder` (a pasted one), not resized,
// and its file is gone, writes its bytes to its file again. Does nothing
// otherwise.
void KeepPastedFile(const WorkingPicture& picture, const std::filesystem::path& workingFolder);

}  // namespace tessellon

#endif  // TESSELLON_APP_PASTED_PICTURE_H_
