// Reading a file back as text, for comparing what the code under test wrote.

#ifndef TESSELLON_TESTS_SUPPORT_FILE_TEXT_H_
#define TESSELLON_TESTS_SUPPORT_FILE_TEXT_H_

#include <filesystem>
#include <string>

#include "platform/file_io.h"

namespace tessellon {

// The file's bytes as a string, empty when it cannot be read.
inline std::string FileText(const std::filesystem::path& path) {
  Bytes bytes = ReadWholeFile(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace tessellon

#endif  // TESSELLON_TESTS_SUPPORT_FILE_TEXT_H_
