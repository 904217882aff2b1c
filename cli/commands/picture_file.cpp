#include "cli/commands/picture_file.h"

#include <filesystem>
#include <optional>

#include "app/present/command_messages.h"
#include "cli/commands/commands.h"
#include "platform/file_io.h"
#include "platform/utf8_path.h"

namespace tessellon {

bool ReadPictureFile(CliContext& context, const char* command, const std::string& path,
                     Bytes& contents) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(PathFromUtf8(path), error)) {
    context.err << "tessellon-cli " << command << ": 找不到文件 " << path << "\n";
    return false;
  }
  std::optional<Bytes> read = ReadFile(PathFromUtf8(path));
  if (!read) {
    context.err << "tessellon-cli " << command << ": 无法读取文件 " << path << "\n";
    return false;
  }
  contents = std::move(*read);
  return true;
}

bool WritePictureFile(CliContext& context, const char* command, const std::string& path,
                      const Bytes& contents) {
  std::error_code error;
  if (!WriteWholeFile(PathFromUtf8(path), contents, error)) {
    context.err << "tessellon-cli " << command << ": "
                << (error == std::errc::filename_too_long ? "文件名太长，" : "") << "无法写入文件 "
                << path << "\n";
    return false;
  }
  return true;
}

int ReportDamagedPicture(CliContext& context, const char* command, const std::string& path) {
  context.err << "tessellon-cli " << command << ": " << path << " " << messages::kPictureDamaged
              << "\n";
  return kExitFailure;
}

}  // namespace tessellon
