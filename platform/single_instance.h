// The lock that marks a running copy of the program.
//
// The first process to acquire a lock of a given name holds it until it ends; the
// operating system releases it however the process ends (normally, by a crash or
// by a kill), so a stale lock never keeps a new start out. The lock lives in a file
// named after it in the user's runtime folder ($XDG_RUNTIME_DIR, else the
// temporary folder). Call from the main thread at start-up.

#ifndef TESSELLON_PLATFORM_SINGLE_INSTANCE_H_
#define TESSELLON_PLATFORM_SINGLE_INSTANCE_H_

#include <filesystem>
#include <string>

namespace tessellon {

class SingleInstanceLock {
 public:
  // Acquires the lock `name` in `folder` (an empty folder means the runtime folder).
  explicit SingleInstanceLock(const std::string& name, const std::filesystem::path& folder = {});
  ~SingleInstanceLock();

  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // False only when another live process holds the lock. A lock file that cannot
  // be created or locked for any other reason counts as first: the guard must
  // never keep the only copy from starting.
  bool IsFirstInstance() const { return first_; }

  // The folder the lock files of this user live in.
  static std::filesystem::path RuntimeFolder();

 private:
  int fd_ = -1;
  bool first_ = true;
};

}  // namespace tessellon

#endif  // TESSELLON_PLATFORM_SINGLE_INSTANCE_H_
