// Whole-file reads and writes: the one place where the program's modules read a
// file into memory or write one out of it.
//
// The commands read dropped pictures, the settings file and upload forms through
// it; the imaging module reads a picture file named by its bytes, and resizes
// write their results under a temporary name that replaces the file once whole.
// Paths are native (std::filesystem); callers convert a Text name first.
// Stateless; any thread, each call on its own file.

#ifndef TESSELLON_PLATFORM_FILE_IO_H_
#define TESSELLON_PLATFORM_FILE_IO_H_

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <stop_token>
#include <system_error>
#include <vector>

namespace tessellon {

// The whole file, or nothing when it is not a regular file, cannot be read, or
// holds more than `maxBytes` bytes (then nothing is read). A stop requested on
// `stop` ends the read at its next piece (a few milliseconds of disk) and
// gives nothing, so a read abandoned for another ends soon and frees its
// memory.
std::optional<std::vector<std::uint8_t>> ReadFile(
    const std::filesystem::path& path,
    std::uintmax_t maxBytes = std::numeric_limits<std::uintmax_t>::max(),
    std::stop_token stop = {});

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

// A fresh name in the folder of `path` under which its new contents can be
// written before they take its place: "~", a random tag of 16 hexadecimal
// digits and ".tmp". The name is 21 characters whatever `path`'s own, so a
// name the file system takes never fails for want of room for its temporary.
std::filesystem::path TemporaryPathBeside(const std::filesystem::path& path);

// Replaces the file with `bytes` so that it is never seen partly written: they
// go to TemporaryPathBeside(path), which takes the name `path` only once it is
// complete. On failure nothing is left behind and an earlier file at `path`
// stays as it was; `error` then says why, as for WriteWholeFile (the rename's
// error when the new name cannot be taken), and is cleared on success.
bool ReplaceWholeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
bool ReplaceWholeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
                      std::error_code& error);

}  // namespace tessellon

#endif  // TESSELLON_PLATFORM_FILE_IO_H_
