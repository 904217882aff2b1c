#include "app/config/library_location.h"

#include <cstdlib>

namespace tessellon {

std::filesystem::path ChooseLibraryFile(const std::string& option,
                                        const std::filesystem::path& defaultFile) {
  if (!option.empty()) return std::filesystem::path(option);
  const char* variable = std::getenv(kLibraryVariable);
  if (variable != nullptr && *variable != '\0') return std::filesystem::path(variable);
  return defaultFile;
}

}  // namespace tessellon
