#include "platform/temporary_folder.h"

#include <stdlib.h>

#include <random>
#include <system_error>

namespace tessellon {

TemporaryFolder::TemporaryFolder(const std::string& prefix) {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) return;
#ifdef _WIN32
  // No mkdtemp: a random name, taken only when the folder did not exist before.
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = prefix + "-";
    for (int i = 0; i < 8; ++i) name += kLetters[random() % 36];
    const std::filesystem::path folder = base / name;
    if (std::filesystem::create_directory(folder, error)) {
      path_ = folder;
      return;
    }
    if (error) return;
  }
#else
  std::string pattern = (base / (prefix + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
#endif
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code error;
  if (!path_.empty()) std::filesystem::remove_all(path_, error);
}

}  // namespace tessellon
