// Reading and writing the picture files the imaging commands work on. Paths are
// the command-line arguments as given (UTF-8).

#ifndef TESSELLON_CLI_COMMANDS_PICTURE_FILE_H_
#define TESSELLON_CLI_COMMANDS_PICTURE_FILE_H_

#include <string>

#include "cli/cli.h"
#include "codec/text.h"

namespace tessellon {

// Reads the whole file at `path` into `contents`. On failure writes a message for
// `command` to the error stream and returns false.
bool ReadPictureFile(CliContext& context, const char* command, const std::string& path,
                     Bytes& contents);

// Writes `contents` to `path`, replacing it. On failure writes a message and
// returns false.
bool WritePictureFile(CliContext& context, const char* command, const std::string& path,
                      const Bytes& contents);

// Writes that the picture at `path` is damaged (cut short or corrupt) for
// `command`, and returns the failure exit status.
int ReportDamagedPicture(CliContext& context, const char* command, const std::string& path);

}  // namespace tessellon

#endif  // TESSELLON_CLI_COMMANDS_PICTURE_FILE_H_
