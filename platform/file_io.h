// Whole-file reads and writes: the one place where the program's modules read a
// file into memory or write one out of it.
//
// The commands read dropped pictures, the settings file and upload forms through
// it, and the imaging module reads a picture file named by its bytes. Paths are
// native (std::filesystem); callers convert a Text name first. Stateless; any
// thread, each call on its own file.

#ifndef TESSELLON_PLATFORM_FILE_IO_H_
#define TESSELLON_PLATFORM_FILE_IO_H_

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>
#include <vector>

namespace tessellon {

// The whole file, or nothing when it is not a regular file, cannot be read, or
// holds more than `maxBytes` bytes (then nothing is read).
std::optional<std::vector<std::uint8_t>> ReadFile(
    const std::filesystem::path& path,
    std::uintmax_t maxBytes = std::numeric_limits<std::uintmax_t>::max());

// The whole file, or empty bytes when it cannot be read.
std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path);

// Replaces the file with `bytes`. False when it could not be written completely.
bool WriteWholeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// The same, saying why it failed: `error` holds the system's error of the open or
// the write that failed (std::errc::filename_too_long for a name longer than the
// file system takes, for example), or std::errc::io_error when the system gave
// none; it is cleared on success.
bool WriteWholeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
                    std::error_code& error);

}  // namespace tessellon

#endif  // TESSELLON_PLATFORM_FILE_IO_H_
