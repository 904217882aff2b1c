// Where the page library (library/page_library.h) lives: the file named by
// tessellon-cli's --library, else by the TESSELLON_LIBRARY variable, else
// tessellon-pages.sqlite beside the settings file (AppPaths::libraryFile, or
// beside the file --config names). The window has no option: the variable
// or the default.
//
// ChooseLibraryFile reads the process environment: call it at start-up,
// before any thread might change the environment.

#ifndef TESSELLON_APP_CONFIG_LIBRARY_LOCATION_H_
#define TESSELLON_APP_CONFIG_LIBRARY_LOCATION_H_

#include <filesystem>
#include <string>

namespace tessellon {

inline constexpr char kLibraryFileName[] = "tessellon-pages.sqlite";
inline constexpr char kLibraryVariable[] = "TESSELLON_LIBRARY";

// `option` when it is not empty, else TESSELLON_LIBRARY's value when it is set
// and not empty, else `defaultFile`.
std::filesystem::path ChooseLibraryFile(const std::string& option,
                                        const std::filesystem::path& defaultFile);

}  // namespace tessellon

#endif  // TESSELLON_APP_CONFIG_LIBRARY_LOCATION_H_
