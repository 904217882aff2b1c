// measure PICTURE: prints the picture's width and height in pixels.

#include <filesystem>

#include "cli/commands/commands.h"
#include "cli/commands/picture_file.h"
#include "imaging/picture_slicing.h"

namespace tessellon {

int RunMeasureCommand(CliContext& context, const std::vector<std::string>& args) {
  if (args.size() != 1) {
    context.err << "tessellon-cli measure: 需要一个图片文件\n";
    return kExitUsage;
  }
  Bytes picture;
  if (!ReadPictureFile(context, "measure", args[0], picture)) return kExitFailure;
  const PictureSize size = MeasurePicture(picture);
  const std::int32_t width = size.width;
  const std::int32_t height = size.height;
  if (width <= 0 || height <= 0) {
    context.err << "tessellon-cli measure: " << args[0] << " 不是可以识别的图片\n";
    return kExitFailure;
  }
  context.out << width << " " << height << "\n";
  return kExitSuccess;
}

}  // namespace tessellon
