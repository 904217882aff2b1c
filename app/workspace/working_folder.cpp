#include "app/workspace/working_folder.h"

#include "platform/utf8_path.h"

namespace tessellon {
namespace fs = std::filesystem;

namespace {

void CollapseAll(std::string& s, const std::string& doubled, const std::string& single) {
  for (size_t at = s.find(doubled); at != std::string::npos; at = s.find(doubled)) {
    s.replace(at, doubled.size(), single);
  }
}

}  // namespace

bool IsSafeFolderPath(const std::string& path, bool refuseDriveRoot) {
  std::string copy = path;
  CollapseAll(copy, "\\\\", "\\");
  CollapseAll(copy, "//", "/");
  if (copy.empty()) return false;

  if (copy[0] == '/') return !(refuseDriveRoot && copy == "/");

  char first = copy[0];
  if (first >= 'a' && first <= 'z') first = static_cast<char>(first - 'a' + 'A');
  if (first < 'A' || first > 'Z') return false;
  if (copy.find(":\\") == std::string::npos && copy.find(":/") == std::string::npos) return false;
  return !(refuseDriveRoot && copy.size() == 3);
}

bool EnsureFolderPath(const fs::path& path) {
  std::error_code error;
  return EnsureFolderPath(path, error);
}

bool EnsureFolderPath(const fs::path& path, std::error_code& error) {
  // The folder being there is what counts, whatever the creation said.
  std::error_code created;
  fs::create_directories(path, created);
  if (fs::is_directory(path, error)) {
    error.clear();
    return true;
  }
  if (created) {
    error = created;
  } else if (!error) {
    error = std::make_error_code(std::errc::not_a_directory);
  }
  return false;
}

void EmptyFolder(const fs::path& path) {
  if (!IsSafeFolderPath(Utf8FromPath(path), true)) return;

  // Work on the folder itself, not on what a trailing separator would resolve to.
  fs::path folder = path;
  while (folder.has_relative_path() && !folder.has_filename()) folder = folder.parent_path();

  std::error_code ec;
  auto status = fs::symlink_status(folder, ec);
  if (ec) return;
  if (fs::is_symlink(status)) {
    if (!fs::is_directory(folder, ec)) return;
    fs::remove(folder, ec);  // the link only
  } else if (fs::is_directory(status)) {
    // remove_all never follows symbolic links: links below are removed as links.
    fs::remove_all(folder, ec);
  } else {
    return;
  }
  EnsureFolderPath(folder);
}

}  // namespace tessellon
