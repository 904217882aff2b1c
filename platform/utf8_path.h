// Paths to and from the UTF-8 text the program's strings hold (command-line
// arguments, settings, the page library). On Linux a path's bytes are that text
// already; on Windows a std::string would be read in the process's ANSI code
// page, so every path made from program text goes through these two.
// Stateless; any thread.

#ifndef TESSELLON_PLATFORM_UTF8_PATH_H_
#define TESSELLON_PLATFORM_UTF8_PATH_H_

#include <filesystem>
#include <string>
#include <string_view>

namespace tessellon {

// The path named by the UTF-8 text `utf8`.
std::filesystem::path PathFromUtf8(std::string_view utf8);

// The path's name as UTF-8 text.
std::string Utf8FromPath(const std::filesystem::path& path);

}  // namespace tessellon

#endif  // TESSELLON_PLATFORM_UTF8_PATH_H_
