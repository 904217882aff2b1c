// resize PICTURE WIDTH HEIGHT OUT [--nearest]: writes the picture resized to
// WIDTH x HEIGHT as a 24-bit BMP file, averaging unless --nearest is given.

#include <optional>

#include "cli/commands/commands.h"
#include "cli/commands/picture_file.h"
#include "imaging/picture_limits.h"
#include "imaging/resize_pipeline.h"

namespace tessellon {

int RunResizeCommand(CliContext& context, const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  bool nearest = false;
  for (const std::string& a : args) {
    if (a == "--nearest") {
      nearest = true;
    } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
      context.err << "tessellon-cli resize: 未知选项 " << a << "\n";
      return kExitUsage;
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 4) {
    context.err << "tessellon-cli resize: 需要图片文件、宽度、高度和输出文件\n";
    return kExitUsage;
  }
  int width = 0, height = 0;
  if (!ParsePositiveCount(positional[1], width) || !ParsePositiveCount(positional[2], height) ||
      !PictureSizeAllowed(width, height)) {
    context.err << "tessellon-cli resize: 宽度和高度必须是正整数，且像素总数不超过 "
                << kMaxPicturePixels << "\n";
    return kExitFailure;
  }
  Bytes picture;
  if (!ReadPictureFile(context, "resize", positional[0], picture)) return kExitFailure;
  ResizeFailure failure = ResizeFailure::kNotAPicture;
  std::optional<Bytes> bmp = ResizePictureChecked(
      picture, width, height, nearest ? kResizeNearest : kResizeAverage, &failure);
  if (!bmp) {
    if (failure == ResizeFailure::kNoMemory) {
      context.err << "tessellon-cli resize: 缩放失败，内存不足\n";
    } else {
      context.err << "tessellon-cli resize: " << positional[0] << " 不是可以识别的图片\n";
    }
    return kExitFailure;
  }
  if (!WritePictureFile(context, "resize", positional[3], *bmp)) return kExitFailure;
  context.out << positional[3] << "\n";
  return kExitSuccess;
}

}  // namespace tessellon
