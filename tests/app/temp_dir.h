// A fresh folder below the system's temporary folder, removed with everything in
// it when the test ends; and reading a file back as text.

#ifndef TESSELLON_TESTS_APP_TEMP_DIR_H_
#define TESSELLON_TESTS_APP_TEMP_DIR_H_

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "app/file_io.h"

namespace tessellon {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessellon-test-XXXXXX");
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The file's bytes as a string, empty when it cannot be read.
inline std::string FileText(const std::filesystem::path& path) {
  Bytes bytes = ReadWholeFile(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace tessellon

#endif  // TESSELLON_TESTS_APP_TEMP_DIR_H_
