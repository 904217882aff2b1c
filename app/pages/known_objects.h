// What the page library knows was stored, as a publish with content names
// asks it (PublishJob::knownEtag): an object whose key a kept page recorded
// with the same etag is not sent again, and no stat is needed for it.

#ifndef TESSELLON_APP_PAGES_KNOWN_OBJECTS_H_
#define TESSELLON_APP_PAGES_KNOWN_OBJECTS_H_

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "codec/text.h"

namespace tessellon {

// The lookup of the library `libraryFile` for objects of `bucket`: the etag
// the newest kept page recorded for a key (UTF-8), or nothing. Empty (the
// service's stat answers alone) when there is no library or it cannot be
// opened; a lookup that fails answers nothing. The library is opened once,
// here, and never created; the lookup may be called from any thread, one
// call at a time (the publish asks under its own lock).
std::function<std::optional<std::string>(const std::string& key)> KnownObjectsOf(
    const std::filesystem::path& libraryFile, const Text& bucket);

}  // namespace tessellon

#endif  // TESSELLON_APP_PAGES_KNOWN_OBJECTS_H_
