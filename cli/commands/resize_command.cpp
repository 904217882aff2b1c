// resize PICTURE WIDTH HEIGHT OUT [--nearest]: writes the picture resized to
// WIDTH x HEIGHT as a 24-bit BMP file, averaging unless --nearest is given.

#include "cli/commands/commands.h"
#include "cli/commands/picture_file.h"
#include "imaging/image_object.h"
#include "imaging/picture_limits.h"
#include "imaging/resize_pipeline.h"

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
  Bytes bmp = ResizePicture(picture, width, height, nearest ? kResizeNearest : kResizeAverage);
  // A refused resize gives the one black pixel (58 bytes), which is also the true
  // result of resizing to 1 x 1; only then is it worth decoding the picture again.
  // The bytes themselves are decoded: measuring would also accept bytes that merely
  // name a picture file, which the resize does not read.
  if (bmp.size() == 58) {
    ImageObject image;
    if (!image.LoadFromBytes(picture)) {
      context.err << "tessellon-cli resize: " << source << " 不是可以识别的图片\n";
      return kExitFailure;
    }
    if (width != 1 || height != 1) {
      context.err << "tessellon-cli resize: 缩放失败，内存不足\n";
      return kExitFailure;
    }
  }
  if (!WritePictureFile(context, "resize", target, bmp)) return kExitFailure;
  context.out << target << "\n";
  return kExitSuccess;
}

}  // namespace tessellon
