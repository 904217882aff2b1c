// slice PICTURE COUNT OUTDIR [--columns] [--cuts MODE] [--max-height N]
// [--format F] [--quality Q] [--lossless]: cuts the picture into COUNT strips
// (stacked rows, or side-by-side columns) and writes them as OUTDIR/1.png ...
// OUTDIR/COUNT.png (or .jpg, .webp in the format chosen), printing each path.
// --cuts smart moves each cut to a quiet row (column) near its equal step;
// --max-height N, given instead of COUNT, takes the fewest strips no longer
// than N rows (columns).
//
// Each strip is written as soon as it is encoded (SliceOutput), so that the
// command holds the picture's file and the strips in flight, never all of
// them; a slice that fails part way leaves OUTDIR as it was.

#include <optional>
#include <vector>

#include "app/publish/publish_plan.h"
#include "cli/commands/commands.h"
#include "cli/commands/picture_file.h"
#include "cli/commands/slice_output.h"
#include "cli/commands/strip_format_options.h"
#include "imaging/cut_profile.h"
#include "imaging/picture_slicing.h"
#include "imaging/smart_cuts.h"

namespace tessellon {
namespace {

// The strips for COUNT, --cuts or --max-height: empty when the picture does not
// measure or decode (`why` then says why) or the count does not fit it; `count`
// is then the count asked for (or 0 when there is none).
std::vector<StripRect> ChosenLayout(const Bytes& picture, CutMode mode, std::int32_t maxLength,
                                    int direction, int& count, DecodeFailure* why) {
  const PictureSize size = MeasurePicture(picture);
  *why = size.failure;
  if (size.width <= 0) return {};
  const std::int32_t length = direction == kSliceRows ? size.height : size.width;
  if (maxLength > 0) count = CountForMaxLength(length, maxLength);
  if (mode == CutMode::kEqual) return StripLayout(size.width, size.height, count, direction);
  CutProfile profile;
  if (!ComputeCutProfile(picture, profile, why)) return {};
  return SmartStripLayout(profile, count, direction, maxLength);
}

}  // namespace

int RunSliceCommand(CliContext& context, const ParsedArguments& args) {
  const std::string& source = args.Text("PICTURE");
  const std::string& outFolder = args.Text("OUTDIR");
  int count = static_cast<int>(args.Number("COUNT"));
  const bool columns = args.Has("--columns");
  const int direction = columns ? kSliceColumns : kSliceRows;
  CutMode mode = CutMode::kEqual;
  if (args.Has("--cuts")) {
    std::optional<CutMode> named = CutModeFromName(args.Text("--cuts"));
    if (!named) return UsageError(context, "--cuts 只能是 equal 或 smart");
    mode = *named;
  }
  const auto maxLength = static_cast<std::int32_t>(args.Number("--max-height"));
  std::optional<StripFormat> format;
  int status = kExitSuccess;
  if (!ReadStripFormatOptions(context, args, format, status)) return status;
  const StripFormat chosen = format.value_or(StripFormat());
  Bytes picture;
  if (!ReadPictureFile(context, "slice", source, picture)) return kExitFailure;
  DecodeFailure why = DecodeFailure::kNone;
  // The layout comes from the header (and for smart cuts a pass over the
  // rows); the picture is then decoded once more to cut it.
  const std::vector<StripRect> layout =
      ChosenLayout(picture, mode, maxLength, direction, count, &why);
  SliceOutput output(outFolder, StripExtension(chosen));
  const StripSink write = [&output](int index, Bytes&& strip) {
    return output.Write(index, strip);
  };
  const bool sliced =
      !layout.empty() && SlicePictureTo(picture, layout, direction, write, 0, &why, chosen);
  if (!sliced) {
    output.Discard();
    if (output.Failed()) return output.Report(context);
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
  if (!output.Finish(context, static_cast<int>(layout.size()))) return kExitFailure;
  return kExitSuccess;
}

}  // namespace tessellon
