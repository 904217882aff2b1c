// measure PICTURE: prints the picture's width and height in pixels, as shown.
//
// Unlike the window's drop, which reads the header alone, the command then
// decodes the whole picture once (a JPEG a row at a time, other formats whole)
// so that a file cut short or corrupt is reported as damaged rather than
// measured.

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
  if (size.failure == DecodeFailure::kDamaged)
    return ReportDamagedPicture(context, "measure", path);
  if (width <= 0 || height <= 0) {
    context.err << "tessellon-cli measure: " << path << " 不是可以识别的图片\n";
    return kExitFailure;
  }
  if (CheckPictureDecodes(picture) == DecodeFailure::kDamaged) {
    return ReportDamagedPicture(context, "measure", path);
  }
  context.out << width << " " << height << "\n";
  return kExitSuccess;
}

}  // namespace tessellon
