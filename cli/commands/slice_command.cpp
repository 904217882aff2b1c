// slice PICTURE COUNT OUTDIR [--columns] [--format F] [--quality Q]
// [--lossless]: cuts the picture into COUNT strips (stacked rows, or
// side-by-side columns) and writes them as OUTDIR/1.png ... OUTDIR/COUNT.png
// (or .jpg, .webp in the format chosen), printing each path.

#include <filesystem>

#include "cli/commands/commands.h"
#include "cli/commands/picture_file.h"
#include "cli/commands/strip_format_options.h"
#include "imaging/picture_slicing.h"

namespace tessellon {

int RunSliceCommand(CliContext& context, const ParsedArguments& args) {
  const std::string& source = args.Text("PICTURE");
  const std::string& outFolder = args.Text("OUTDIR");
  const int count = static_cast<int>(args.Number("COUNT"));
  const bool columns = args.Has("--columns");
  std::optional<StripFormat> format;
  int status = kExitSuccess;
  if (!ReadStripFormatOptions(context, args, format, status)) return status;
  const StripFormat chosen = format.value_or(StripFormat());
  Bytes picture;
  if (!ReadPictureFile(context, "slice", source, picture)) return kExitFailure;
  std::vector<Bytes> strips;
  DecodeFailure why = DecodeFailure::kNone;
  if (!SlicePicture(picture, strips, count, columns ? kSliceColumns : kSliceRows, 0, &why,
                    chosen)) {
    if (why == DecodeFailure::kDamaged) return ReportDamagedPicture(context, "slice", source);
    // Measure only now, to say why.
    std::int32_t size = columns ? MeasurePictureWidth(picture) : MeasurePictureHeight(picture);
    if (size <= 0) {
      context.err << "tessellon-cli slice: " << source << " 不是可以识别的图片\n";
    } else if (count > size) {
      context.err << "tessellon-cli slice: 条数 " << count << " 超过了图片的"
                  << (columns ? "宽度 " : "高度 ") << size << "\n";
    } else {
      context.err << "tessellon-cli slice: 切图失败\n";
    }
    return kExitFailure;
  }
  std::filesystem::path folder(outFolder);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!std::filesystem::is_directory(folder, error)) {
    context.err << "tessellon-cli slice: 无法创建目录 " << outFolder << "\n";
    return kExitFailure;
  }
  for (int i = 0; i < count; ++i) {
    std::string path = (folder / (std::to_string(i + 1) + StripExtension(chosen))).string();
    if (!WritePictureFile(context, "slice", path, strips[i])) return kExitFailure;
    context.out << path << "\n";
  }
  return kExitSuccess;
}

}  // namespace tessellon
