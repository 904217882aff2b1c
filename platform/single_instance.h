// The lock that marks a running copy of the program.
//
// The first process to acquire a lock of a given name holds it until it ends; the
// operating system releases it however the process ends (normally, by a crash or
// by a kill), so a stale lock never keeps a new start out. The lock lives in a file
// named after it in the user's runtime folder (RuntimeFolder), which no other
// user can write into: another user can neither hold the lock first nor put a
// socket of theirs where the hand-over looks. Call from the main thread at
// start-up. On Windows the lock is a named mutex of the user's session
// (single_instance_windows.cpp), the hand-over a named pipe (HandoverPipeName)
// and `folder` is not used.

#ifndef TESSELLON_PLATFORM_SINGLE_INSTANCE_H_
#define TESSELLON_PLATFORM_SINGLE_INSTANCE_H_

#include <cstdint>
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
  // be created or locked for any other reason, that is a link, or that belongs
  // to another user counts as first: the guard must never keep the only copy
  // from starting, and only this user's own copies may keep it out.
  bool IsFirstInstance() const { return first_; }

  // The folder the lock files and the hand-over socket of this user live in:
  // $XDG_RUNTIME_DIR when it names a folder of this user's that nobody else
  // may enter; otherwise "tessellon-UID" in the temporary folder, made with
  // mode 0700 when missing and used only when it is a real folder (no link) of
  // this user's that nobody else may enter. Empty when neither can be used:
  // then there is no lock and no hand-over, and every start runs.
  static std::filesystem::path RuntimeFolder();

 private:
#ifdef _WIN32
  void* handle_ = nullptr;  // the mutex
#else
  int fd_ = -1;
#endif
  bool first_ = true;
};

// True when the process at the other end of the connected local socket
// `descriptor` runs as this process's user (SO_PEERCRED); false when it runs
// as another user or cannot be asked. Both ends of the hand-over check it, so
// a path is neither taken from nor given to another user's program. On Windows
// `descriptor` is either end of a named pipe, and the user is the one of the
// other end's process token (its SID).
bool SocketPeerIsThisUser(std::intptr_t descriptor);

#ifdef _WIN32
// The name the hand-over of the lock `name` listens under on Windows, where a
// local server is a named pipe: a plain name (no folder), with the number of
// this logon session in it. The pipes' namespace is the machine's, unlike the
// lock's: the session's number keeps a second session of the same user to its
// own window, and the peer check keeps other users' programs out.
std::string HandoverPipeName(const std::string& name);
#endif

}  // namespace tessellon

#endif  // TESSELLON_PLATFORM_SINGLE_INSTANCE_H_
