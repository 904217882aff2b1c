// ConnectionOptions: how the storage client's requests travel, apart from the
// account and the hosts: the caller's cancel flag, and the certificates an
// https host is verified against. Every request of a QiniuClient goes out with
// the options the client holds.
//
// A plain value; copies share the certificate bundle, which never changes. The
// flag it points to belongs to the caller, must outlive every request made
// with these options, and may be set from any thread.

#ifndef TESSELLON_STORAGE_CONNECTION_OPTIONS_H_
#define TESSELLON_STORAGE_CONNECTION_OPTIONS_H_

#include <atomic>
#include <memory>

#include "codec/text.h"

namespace tessellon {

struct ConnectionOptions {
  // When it turns true, the request under way ends within about a second
  // (TransportError::kCancelled) and no further request is sent.
  const std::atomic<bool>* cancel = nullptr;

  // When set, the PEM certificates https hosts are verified against in place
  // of the system's bundle file (see http/certificate_bundle.h, which builds
  // one holding the system's certificates and the user's); null verifies
  // against the system's certificates alone.
  std::shared_ptr<const Bytes> caBundle;

  // True once the cancel flag is set.
  bool Cancelled() const { return cancel != nullptr && cancel->load(); }
};

}  // namespace tessellon

#endif  // TESSELLON_STORAGE_CONNECTION_OPTIONS_H_
