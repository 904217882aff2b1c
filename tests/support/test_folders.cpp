#include "tests/support/test_folders.h"

namespace tessellon::testing {

const std::string& SourceFolder() {
  static const std::string folder = TESSELLON_SOURCE_DIR;
  return folder;
}

const std::string& BuildFolder() {
  static const std::string folder = TESSELLON_BINARY_DIR;
  return folder;
}

}  // namespace tessellon::testing
