#include "platform/run_directory.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

namespace tessellon {
namespace fs = std::filesystem;
namespace {

#ifdef _WIN32
// The executable's own path; empty when the system does not say.
fs::path ExecutablePath(std::error_code& ec) {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) break;
    if (length < name.size()) return fs::path(name.substr(0, length));
    if (name.size() >= 32768) break;  // longer than any path the system makes
    name.resize(name.size() * 2);
  }
  ec = std::make_error_code(std::errc::no_such_file_or_directory);
  return {};
}
#else
fs::path ExecutablePath(std::error_code& ec) { return fs::read_symlink("/proc/self/exe", ec); }
#endif

}  // namespace

fs::path RunDirectory(const char* argv0) {
  std::error_code ec;
  fs::path exe = ExecutablePath(ec);
  if (ec || exe.empty()) {
    if (argv0 == nullptr || argv0[0] == '\0') return fs::current_path(ec);
    exe = fs::absolute(argv0, ec);
  }
  return exe.parent_path();
}

bool IsWritableFolder(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return false;
#ifdef _WIN32
  // The folder's access rules decide, and only a file made there tells them.
  std::random_device random;
  const fs::path probe = folder / ("~tessellon-" + std::to_string(random()) + ".tmp");
  {
    std::ofstream file(probe, std::ios::binary);
    if (!file.is_open()) return false;
  }
  fs::remove(probe, ec);
  return true;
#else
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
#endif
}

namespace {

#ifdef _WIN32
// A folder named by an environment variable of the user's (%APPDATA%, ...).
fs::path WindowsFolder(const wchar_t* variable) {
  const wchar_t* value = ::_wgetenv(variable);
  if (value == nullptr || value[0] == L'\0') return {};
  return fs::path(value);
}
#else
fs::path XdgFolder(const char* variable, const char* fallbackBelowHome) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return value;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return fs::path(home) / fallbackBelowHome;
  return {};
}
#endif

}  // namespace

#ifdef _WIN32
// The roaming settings folder and the machine's own cache folder.
fs::path UserConfigFolder() { return WindowsFolder(L"APPDATA"); }
fs::path UserCacheFolder() { return WindowsFolder(L"LOCALAPPDATA"); }
#else
fs::path UserConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }
fs::path UserCacheFolder() { return XdgFolder("XDG_CACHE_HOME", ".cache"); }
#endif

}  // namespace tessellon
