// The working folder "temp" and the routines that keep it clean.
//
// The folder holds only disposable files (the resized copy and one strip folder).
// It is emptied by deleting it with everything in it and creating it again. Before
// anything is deleted the path must pass IsSafeFolderPath, and deletion never
// follows a symbolic link: a link inside the folder is removed as a link, and
// nothing outside the folder is ever touched.

#ifndef TESSELLON_APP_WORKSPACE_WORKING_FOLDER_H_
#define TESSELLON_APP_WORKSPACE_WORKING_FOLDER_H_

#include <filesystem>
#include <string>
#include <system_error>

namespace tessellon {

inline constexpr char kWorkingFolderName[] = "temp";

// True for an absolute folder path. Doubled separators ("\\\\", "//") are
// collapsed first. A POSIX path is absolute when it begins with "/"; a Windows
// path when it begins with a drive letter followed by ":\" or ":/". With
// `refuseDriveRoot`, a bare root ("/" or "D:\") is refused.
bool IsSafeFolderPath(const std::string& path, bool refuseDriveRoot);

// Creates every missing folder along `path`. True when the folder exists afterwards.
bool EnsureFolderPath(const std::filesystem::path& path);

// The same, saying why the folder is not there: `error` holds the system's error
// (std::errc::filename_too_long for a name longer than the file system takes,
// for example); it is cleared on success.
bool EnsureFolderPath(const std::filesystem::path& path, std::error_code& error);

// Deletes the folder `path` with everything in it and creates it again empty,
// when the path is safe and names an existing folder; otherwise does nothing (a
// missing folder is not created). A folder that is itself a symbolic link is
// replaced by a real, empty folder; its target is left alone. Files that cannot
// be deleted stay where they are.
void EmptyFolder(const std::filesystem::path& path);

}  // namespace tessellon

#endif  // TESSELLON_APP_WORKSPACE_WORKING_FOLDER_H_
