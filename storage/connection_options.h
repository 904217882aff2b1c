// ConnectionOptions: how the storage client's requests travel, apart from the
// account and the hosts: the stop of the job they belong to, the certificates an https
// host is verified against, the pauses before a request that failed in passing
// is tried again, and the clock that upload tokens are written by. Every
// request of a QiniuClient goes out with the options the client holds.
//
// A plain value; copies share the certificate bundle, which never changes, and
// the stop state, which any thread may request. The clock, when given, is
// called on the thread that makes the request.

#ifndef TESSELLON_STORAGE_CONNECTION_OPTIONS_H_
#define TESSELLON_STORAGE_CONNECTION_OPTIONS_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>

#include "codec/text.h"

namespace tessellon {

struct ConnectionOptions {
  // The stop of the job the requests belong to: a job's own copy of the client
  // gets it (QiniuClient::WithStop), never a client that others share. Once a
  // stop is requested, the request under way ends within about a second
  // (TransportError::kCancelled), a pause before a retry ends at once, and no
  // further request is sent. Empty: never stops.
  std::stop_token stop;

  // When set, the PEM certificates https hosts are verified against in place
  // of the system's bundle file (see http/certificate_bundle.h, which builds
  // one holding the system's certificates and the user's); null verifies
  // against the system's certificates alone.
  std::shared_ptr<const Bytes> caBundle;

  // Multiplies every pause before a retry (about 0.5, 1 and 2 seconds, each
  // with some jitter). 1 in use; tests pass a small factor so that a fault
  // costs milliseconds. 0 retries without pausing.
  double retryPauseScale = 1.0;

  // The current Unix time in seconds, which upload tokens' deadlines are
  // written by and checked against while a file is sent. Empty: the system
  // clock. Tests pass a clock that jumps to see a long upload renew its token.
  std::function<std::int64_t()> unixTime;

  // True once a stop was requested.
  bool Cancelled() const { return stop.stop_requested(); }

  // The longest a phase of a request (connecting, sending, waiting for the
  // answer) may go without moving a byte, in seconds; 0 gives 15 seconds.
  int timeoutSeconds = 0;

  // False sends every request once: a try that failed in passing is not sent
  // again. The settling stat after a stop uses it, so that the stop still ends
  // the job at once.
  bool retry = true;

  // The current Unix time by `unixTime`, or by the system clock.
  std::int64_t Now() const;
};

}  // namespace tessellon

#endif  // TESSELLON_STORAGE_CONNECTION_OPTIONS_H_
