// measure PICTURE: prints the picture's width and height in pixels.

#include <filesystem>

#include "cli/commands/commands.h"
#include "cli/commands/picture_file.h"
#include "imaging/picture_slicing.h"

namespace tessellon {

int RunMeasureCommand(CliContext& context, const ParsedArguments& args) {
  const std::string& path = args.Text("PICTURE");
  Bytes picture;
  if (!ReadPictureFile(context, "measure", path, picture)) return kExitFailure;
  const PictureSize size = MeasurePicture(picture);
  const std::int32_t width = size.width;
  const std::int32_t height = size.height;
  if (width <= 0 || height <= 0) {
    context.err << "tessellon-cli measure: " << path << " 不是可以识别的图片\n";
    return kExitFailure;
  }
  context.out << width << " " << height << "\n";
  return kExitSuccess;
}

}  // namespace tessellon
