// The single-instance lock on Windows: a named mutex in the session's namespace
// ("Local\"), which the system closes however the process ends. Another user's
// session has a namespace of its own, so only this user's copies meet. The
// hand-over's peer check compares the user SIDs of the two ends' processes.

#include <windows.h>

#include <string>
#include <vector>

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

namespace {

// The SID of the user the process `process` runs as (its token's user), as
// bytes; empty when the system does not say.
std::vector<unsigned char> ProcessUser(HANDLE process) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  std::vector<unsigned char> sid;
  if (size >= sizeof(TOKEN_USER) &&
      ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
    const PSID user = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
    if (::IsValidSid(user)) {
      const auto* bytes = static_cast<const unsigned char*>(user);
      sid.assign(bytes, bytes + ::GetLengthSid(user));
    }
  }
  ::CloseHandle(token);
  return sid;
}

}  // namespace

bool SocketPeerIsThisUser(std::intptr_t descriptor) {
  const HANDLE pipe = reinterpret_cast<HANDLE>(descriptor);
  if (pipe == nullptr || pipe == INVALID_HANDLE_VALUE) return false;
  DWORD flags = 0;
  if (!::GetNamedPipeInfo(pipe, &flags, nullptr, nullptr, nullptr)) return false;
  // The server's end asks for the client's process, the client's for the server's.
  ULONG peerId = 0;
  const BOOL known = (flags & PIPE_SERVER_END) != 0 ? ::GetNamedPipeClientProcessId(pipe, &peerId)
                                                    : ::GetNamedPipeServerProcessId(pipe, &peerId);
  if (!known) return false;
  HANDLE peer = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, peerId);
  if (peer == nullptr) return false;  // a process this user may not even ask about
  const std::vector<unsigned char> theirs = ProcessUser(peer);
  ::CloseHandle(peer);
  const std::vector<unsigned char> mine = ProcessUser(::GetCurrentProcess());
  return !mine.empty() && theirs == mine;
}

std::string HandoverPipeName(const std::string& name) {
  DWORD session = 0;
  if (!::ProcessIdToSessionId(::GetCurrentProcessId(), &session)) session = 0;
  return "tessellon-" + name + "-" + std::to_string(session);
}

}  // namespace tessellon
