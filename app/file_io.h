// Whole-file reads and writes for the commands.

#ifndef TESSELLON_APP_FILE_IO_H_
#define TESSELLON_APP_FILE_IO_H_

#include <filesystem>
#include <optional>

#include "codec/text.h"

namespace tessellon {

// The whole file, or nothing when it is not a regular file or cannot be read.
std::optional<Bytes> ReadFile(const std::filesystem::path& path);

// The whole file, or empty bytes when it cannot be read.
Bytes ReadWholeFile(const std::filesystem::path& path);

// Replaces the file with `bytes`. False when it could not be written completely.
bool WriteWholeFile(const std::filesystem::path& path, const Bytes& bytes);

}  // namespace tessellon

#endif  // TESSELLON_APP_FILE_IO_H_
