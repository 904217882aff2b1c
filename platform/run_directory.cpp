#include "platform/run_directory.h"

#include <unistd.h>

#include <cstdlib>

namespace tessellon {
namespace fs = std::filesystem;

fs::path RunDirectory(const char* argv0) {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) {
    if (argv0 == nullptr || argv0[0] == '\0') return fs::current_path(ec);
    exe = fs::absolute(argv0, ec);
  }
  return exe.parent_path();
}

bool IsWritableFolder(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return false;
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

namespace {

fs::path XdgFolder(const char* variable, const char* fallbackBelowHome) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return value;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return fs::path(home) / fallbackBelowHome;
  return {};
}

}  // namespace

fs::path UserConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }
fs::path UserCacheFolder() { return XdgFolder("XDG_CACHE_HOME", ".cache"); }

}  // namespace tessellon
