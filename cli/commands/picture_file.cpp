#include "cli/commands/picture_file.h"

#include <filesystem>
#include <optional>

#include "app/file_io.h"

namespace tessellon {

bool ReadPictureFile(CliContext& context, const char* command, const std::string& path,
                     Bytes& contents) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    context.err << "tessellon-cli " << command << ": 找不到文件 " << path << "\n";
    return false;
  }
  std::optional<Bytes> read = ReadFile(path);
  if (!read) {
    context.err << "tessellon-cli " << command << ": 无法读取文件 " << path << "\n";
    return false;
  }
  contents = std::move(*read);
  return true;
}

bool WritePictureFile(CliContext& context, const char* command, const std::string& path,
                      const Bytes& contents) {
  if (!WriteWholeFile(path, contents)) {
    context.err << "tessellon-cli " << command << ": 无法写入文件 " << path << "\n";
    return false;
  }
  return true;
}

bool ParsePositiveCount(const std::string& text, int& value) {
  if (text.empty() || text.size() > 9) return false;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < 1) return false;
  value = v;
  return true;
}

}  // namespace tessellon
