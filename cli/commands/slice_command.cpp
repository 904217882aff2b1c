// slice PICTURE COUNT OUTDIR [--columns]: cuts the picture into COUNT strips
// (stacked rows, or side-by-side columns) and writes them as OUTDIR/1.png ...
// OUTDIR/COUNT.png, printing each path.

#include <filesystem>

#include "cli/commands/commands.h"
#include "cli/commands/picture_file.h"
#include "imaging/picture_slicing.h"

namespace tessellon {

int RunSliceCommand(CliContext& context, const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  bool columns = false;
  for (const std::string& a : args) {
    if (a == "--columns") {
      columns = true;
    } else if (!a.empty() && a[0] == '-') {
      context.err << "tessellon-cli slice: 未知选项 " << a << "\n";
      return kExitUsage;
    } else {
      positional.push_back(a);
    }
  }
  int count = 0;
  if (positional.size() != 3) {
    context.err << "tessellon-cli slice: 需要图片文件、条数和输出目录\n";
    return kExitUsage;
  }
  if (!ParsePositiveCount(positional[1], count) || count < 2) {
    context.err << "tessellon-cli slice: 条数必须是不小于 2 的整数\n";
    return kExitUsage;
  }
  Bytes picture;
  if (!ReadPictureFile(context, "slice", positional[0], picture)) return kExitFailure;
  std::vector<Bytes> strips;
  if (!SlicePicture(picture, strips, count, columns ? kSliceColumns : kSliceRows)) {
    // Measure only now, to say why.
    std::int32_t size = columns ? MeasurePictureWidth(picture) : MeasurePictureHeight(picture);
    if (size <= 0) {
      context.err << "tessellon-cli slice: " << positional[0] << " 不是可以识别的图片\n";
    } else if (count > size) {
      context.err << "tessellon-cli slice: 条数 " << count << " 超过了图片的"
                  << (columns ? "宽度 " : "高度 ") << size << "\n";
    } else {
      context.err << "tessellon-cli slice: 切图失败\n";
    }
    return kExitFailure;
  }
  std::filesystem::path folder(positional[2]);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!std::filesystem::is_directory(folder, error)) {
    context.err << "tessellon-cli slice: 无法创建目录 " << positional[2] << "\n";
    return kExitFailure;
  }
  for (int i = 0; i < count; ++i) {
    std::string path = (folder / (std::to_string(i + 1) + ".png")).string();
    if (!WritePictureFile(context, "slice", path, strips[i])) return kExitFailure;
    context.out << path << "\n";
  }
  return kExitSuccess;
}

}  // namespace tessellon
