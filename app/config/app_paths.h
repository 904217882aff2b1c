// Where the program keeps its settings file and its working folder.
//
// Both live beside the program's own file, as a program run from its build or
// unpacked folder expects. When that folder cannot be written (a copy installed
// system-wide), they live in the user's folders instead:
// $XDG_CONFIG_HOME/tessellon/qnconfig.ini and $XDG_CACHE_HOME/tessellon/temp
// (on Windows %APPDATA%\tessellon and %LOCALAPPDATA%\tessellon).
// The answers of the bucket's region query are kept beside the settings file,
// or in $XDG_CACHE_HOME/tessellon when the settings live in the user's folders.
// The page library is kept beside the settings file, wherever that is.

#ifndef TESSELLON_APP_CONFIG_APP_PATHS_H_
#define TESSELLON_APP_CONFIG_APP_PATHS_H_

#include <filesystem>

namespace tessellon {

struct AppPaths {
  std::filesystem::path settingsFile;
  std::filesystem::path workingFolder;
  // The region cache file (storage/region_cache.h); empty: none is kept.
  std::filesystem::path regionCacheFile{};
  // The page library's file (library_location.h); empty: no page is recorded.
  std::filesystem::path libraryFile{};
};

// The paths for a program whose file lives in `runDirectory`.
AppPaths ResolveAppPaths(const std::filesystem::path& runDirectory);

}  // namespace tessellon

#endif  // TESSELLON_APP_CONFIG_APP_PATHS_H_
