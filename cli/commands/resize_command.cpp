// resize PICTURE WIDTH HEIGHT OUT [--nearest]: writes the picture resized to
// WIDTH x HEIGHT as a 24-bit BMP file, averaging unless --nearest is given.

#include <filesystem>

#include "cli/commands/commands.h"
#include "cli/commands/picture_file.h"
#include "imaging/picture_limits.h"
#include "imaging/resize_pipeline.h"
#include "platform/utf8_path.h"

namespace tessellon {

int RunResizeCommand(CliContext& context, const ParsedArguments& args) {
  const std::string& source = args.Text("PICTURE");
  const std::string& target = args.Text("OUT");
  const int width = static_cast<int>(args.Number("WIDTH"));
  const int height = static_cast<int>(args.Number("HEIGHT"));
  const bool nearest = args.Has("--nearest");
  if (!PictureSizeAllowed(width, height)) {
    return UsageError(context,
                      "WIDTH × HEIGHT 不能超过 " + std::to_string(kMaxPicturePixels) + " 像素");
  }
  Bytes picture;
  if (!ReadPictureFile(context, "resize", source, picture)) return kExitFailure;
  // The result is written as its rows are made, never held whole: a long
  // picture's BMP runs to tens of megabytes.
  ResizeFailure failure = ResizeFailure::kNotAPicture;
  if (!ResizePictureToFile(picture, width, height, nearest ? kResizeNearest : kResizeAverage,
                           PathFromUtf8(target), &failure)) {
    switch (failure) {
      case ResizeFailure::kDamaged:
        return ReportDamagedPicture(context, "resize", source);
      case ResizeFailure::kNoMemory:
        context.err << "tessellon-cli resize: 缩放失败，内存不足\n";
        break;
      case ResizeFailure::kWriteFailed:
        context.err << "tessellon-cli resize: 无法写入文件 " << target << "\n";
        break;
      default:
        context.err << "tessellon-cli resize: " << source << " 不是可以识别的图片\n";
        break;
    }
    return kExitFailure;
  }
  context.out << target << "\n";
  return kExitSuccess;
}

}  // namespace tessellon
