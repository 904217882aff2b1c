// The options that choose the format of the strips, shared by `slice` and
// `publish`: --format png|jpeg|webp, --quality Q (1-100, JPEG and lossy WebP)
// and --lossless (WebP only). Called on the command's thread.

#ifndef TESSELLON_CLI_COMMANDS_STRIP_FORMAT_OPTIONS_H_
#define TESSELLON_CLI_COMMANDS_STRIP_FORMAT_OPTIONS_H_

#include <optional>

#include "cli/cli.h"
#include "cli/command_line.h"
#include "imaging/strip_format.h"

namespace tessellon {

// Reads the options of `args` into `format`: nothing when --format was not
// given (the command's default: PNG strips, keys with the picture's own
// extension). False after reporting a usage error, whose exit status is then
// in `status`: an unknown format (the message names the allowed ones),
// --quality with PNG or without --format, --lossless with anything but webp
// or together with --quality.
bool ReadStripFormatOptions(CliContext& context, const ParsedArguments& args,
                            std::optional<StripFormat>& format, int& status);

}  // namespace tessellon

#endif  // TESSELLON_CLI_COMMANDS_STRIP_FORMAT_OPTIONS_H_
