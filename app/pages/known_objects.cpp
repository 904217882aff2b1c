/*
 * Builds the etag lookup a publish asks before stating or sending an object, over the page library
 * opened once here without creating it.
 */
#include "app/pages/known_objects.h"

#include <memory>

#include "library/page_library.h"

namespace tessellon {

std::function<std::optional<std::string>(const std::string& key)> KnownObjectsOf(
    const std::filesystem::path& libraryFile, const Text& bucket) {
  if (libraryFile.empty()) return {};
  PageLibrary::Options options;
  options.create = false;
  std::unique_ptr<PageLibrary> opened;
  if (!PageLibrary::Open(libraryFile, options, &opened).ok()) return {};
  // Shared ownership lets every copy of the returned function keep the one open library alive.
  std::shared_ptr<PageLibrary> library(std::move(opened));
  return [library, bucket](const std::string& key) -> std::optional<std::string> {
    std::string etag;
    bool found = false;
    if (!library->FindObject(bucket, key, &etag, &found).ok() || !found) return std::nullopt;
    return etag;
  };
}

}  // namespace tessellon
