#include "app/config/library_location.h"

#include <cstdlib>

#include "platform/utf8_path.h"

namespace tessellon {

std::filesystem::path ChooseLibraryFile(const std::string& option,
                                        const std::filesystem::path& defaultFile) {
  if (!option.empty()) return PathFromUtf8(option);
#ifdef _WIN32
  // The environment's own UTF-16 form: its narrow form is the ANSI code page's.
  const std::string name(kLibraryVariable);
  const wchar_t* variable = ::_wgetenv(std::wstring(name.begin(), name.end()).c_str());
  if (variable != nullptr && *variable != L'\0') return std::filesystem::path(variable);
#else
  const char* variable = std::getenv(kLibraryVariable);
  if (variable != nullptr && *variable != '\0') return std::filesystem::path(variable);
#endif
  return defaultFile;
}

}  // namespace tessellon
