// A fresh folder of its own below the system's temporary folder, removed with
// everything in it when the object goes. The CLI's publish works in one, and the
// tests keep their files in one.
//
// The folder is made with a name no other caller gets (mkdtemp; on Windows a random name the folder
// is made under only when none was there), so objects in several threads or processes never share
// one. One object belongs to one thread; it cannot be copied.

#ifndef TESSELLON_PLATFORM_TEMPORARY_FOLDER_H_
#define TESSELLON_PLATFORM_TEMPORARY_FOLDER_H_

#include <filesystem>
#include <string>

namespace tessellon {

class TemporaryFolder {
 public:
  // Creates "<temporary folder>/<prefix>-XXXXXX". On failure path() is empty.
  explicit TemporaryFolder(const std::string& prefix = "tessellon");
  // Removes the folder and everything in it; errors are ignored.
  ~TemporaryFolder();

  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  // The folder, or the empty path when it could not be created.
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace tessellon

#endif  // TESSELLON_PLATFORM_TEMPORARY_FOLDER_H_
