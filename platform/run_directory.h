// Where the program's own file lives, and the user's folders that stand in for it.

#ifndef TESSELLON_PLATFORM_RUN_DIRECTORY_H_
#define TESSELLON_PLATFORM_RUN_DIRECTORY_H_

#include <filesystem>

namespace tessellon {

// The folder that holds the running executable, or the current folder when the
// system does not say. `argv0` is used only when the executable's path is unknown.
std::filesystem::path RunDirectory(const char* argv0 = nullptr);

// True when a file can be created in `folder` (it exists and is writable).
bool IsWritableFolder(const std::filesystem::path& folder);

// The user's configuration and cache folders: $XDG_CONFIG_HOME and
// $XDG_CACHE_HOME, else ~/.config and ~/.cache; on Windows %APPDATA% and
// %LOCALAPPDATA%. Empty when neither is known.
std::filesystem::path UserConfigFolder();
std::filesystem::path UserCacheFolder();

}  // namespace tessellon

#endif  // TESSELLON_PLATFORM_RUN_DIRECTORY_H_
