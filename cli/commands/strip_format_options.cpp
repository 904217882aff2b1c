/*
 * Checks the strip-format options of a parsed command line and builds a StripFormat from them,
 * reporting a usage error for any combination the encodings do not allow. The checks run in a
 * fixed order: no --format at all, then the format name, then --lossless against the encoding,
 * then --quality against PNG or lossless. `format` is set only after every check has passed.
 */
#include "cli/commands/strip_format_options.h"

namespace tessellon {

bool ReadStripFormatOptions(CliContext& context, const ParsedArguments& args,
                            std::optional<StripFormat>& format, int& status) {
  // Cleared first, so every false return and the no-format case leave it empty.
  format.reset();
  const bool quality = args.Has("--quality");
  const bool lossless = args.Has("--lossless");
  if (!args.Has("--format")) {
    if (quality || lossless) {
      status = UsageError(context, std::string(quality ? "--quality" : "--lossless") +
                                       " 要和 --format 一起用（png、jpeg 或 webp）");
      return false;
    }
    return true;
  }
  const std::optional<StripEncoding> encoding = StripEncodingFromName(args.Text("--format"));
  if (!encoding) {
    status = UsageError(context, "--format 只能是 png、jpeg 或 webp");
    return false;
  }
  StripFormat chosen;
  chosen.encoding = *encoding;
  if (lossless && chosen.encoding != StripEncoding::kWebp) {
    status = UsageError(context, "--lossless 只能和 --format webp 一起用");
    return false;
  }
  if (quality && (chosen.encoding == StripEncoding::kPng || lossless)) {
    status = UsageError(context, "--quality 只能和 --format jpeg 或有损的 webp 一起用");
    return false;
  }
  // The number is cast to int here; without --quality the field keeps StripFormat's own default.
  if (quality) chosen.quality = static_cast<int>(args.Number("--quality"));
  chosen.lossless = lossless;
  format = chosen;
  return true;
}

}  // namespace tessellon
