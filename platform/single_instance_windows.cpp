// The single-instance lock on Windows: a named mutex in the session's namespace
// ("Local\"), which the system closes however the process ends. Another user's
// session has a namespace of its own, so only this user's copies meet.

#include <windows.h>

#include <string>

#include "platform/single_instance.h"

namespace tessellon {

std::filesystem::path SingleInstanceLock::RuntimeFolder() {
  std::error_code ec;
  std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  return ec ? std::filesystem::path() : temp;
}

SingleInstanceLock::SingleInstanceLock(const std::string& name, const std::filesystem::path&) {
  // Names of the program's own locks are ASCII.
  const std::wstring object = L"Local\\tessellon-" + std::wstring(name.begin(), name.end());
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, object.c_str());
  if (mutex == nullptr) return;  // the guard never keeps the only copy from starting
  if (::GetLastError() == ERROR_ALREADY_EXISTS) first_ = false;
  handle_ = mutex;
}

SingleInstanceLock::~SingleInstanceLock() {
  if (handle_ != nullptr) ::CloseHandle(static_cast<HANDLE>(handle_));
}

// The window's hand-over over a local socket is not built for Windows yet.
bool SocketPeerIsThisUser(std::intptr_t) { return false; }

}  // namespace tessellon
