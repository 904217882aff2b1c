// ConnectionOptions: how the storage client's requests travel, apart from the
// account and the hosts: for now the caller's cancel flag. Every request of a
// QiniuClient goes out with the options the client holds.
//
// A plain value. The flag it points to belongs to the caller, must outlive
// every request made with these options, and may be set from any thread.

#ifndef TESSELLON_STORAGE_CONNECTION_OPTIONS_H_
#define TESSELLON_STORAGE_CONNECTION_OPTIONS_H_

#include <atomic>

namespace tessellon {

struct ConnectionOptions {
  // When it turns true, the request under way ends within about a second
  // (TransportError::kCancelled) and no further request is sent.
  const std::atomic<bool>* cancel = nullptr;

  // True once the cancel flag is set.
  bool Cancelled() const { return cancel != nullptr && cancel->load(); }
};

}  // namespace tessellon

#endif  // TESSELLON_STORAGE_CONNECTION_OPTIONS_H_
