#include "app/config/app_paths.h"

#include "app/config/library_location.h"
#include "app/config/settings_file.h"
#include "app/workspace/working_folder.h"
#include "platform/run_directory.h"
#include "storage/region_cache.h"

namespace tessellon {
namespace fs = std::filesystem;

AppPaths ResolveAppPaths(const fs::path& runDirectory) {
  fs::path configDir = runDirectory;
  fs::path cacheDir = runDirectory;
  if (!IsWritableFolder(runDirectory)) {
    fs::path config = UserConfigFolder();
    fs::path cache = UserCacheFolder();
    if (!config.empty()) configDir = config / "tessellon";
    if (!cache.empty()) cacheDir = cache / "tessellon";
    std::error_code ec;
    fs::create_directories(configDir, ec);
  }
  return AppPaths{configDir / kSettingsFileName, cacheDir / kWorkingFolderName,
                  cacheDir / kRegionCacheFileName, configDir / kLibraryFileName};
}

}  // namespace tessellon
