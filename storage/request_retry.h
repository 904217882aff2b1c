// When and after what pause a request to the storage service is tried again.
// A request that failed in passing - no answer came (the connection was
// refused, broke off or timed out, or the host's name did not resolve) or the
// service answered with a 5xx status - is tried up to kRetries more times,
// after pauses of about 0.5, 1 and 2 seconds; every other outcome is final
// (an answer below 500 or from 600 up, a certificate the client does not
// trust, a cancelled request). Internal to the storage module; PostToService
// is its caller. Any thread may call these routines.

#ifndef TESSELLON_STORAGE_REQUEST_RETRY_H_
#define TESSELLON_STORAGE_REQUEST_RETRY_H_

#include <chrono>

#include "storage/connection_options.h"
#include "storage/service_result.h"

namespace tessellon {

// How many times a request is tried again at most, after its first try.
inline constexpr int kRetries = 3;

// True when `result` failed in passing, so that the same request may succeed
// when tried again.
bool IsTransientFailure(const ServiceResult& result);

// The pause before retry number `retry` (1..kRetries): 500 ms doubled for each
// retry before it, times a jitter factor between 0.8 and 1.2, times the
// options' retryPauseScale.
std::chrono::milliseconds RetryPause(const ConnectionOptions& connection, int retry);

// Waits `pause`, or less when the connection's stop is requested meanwhile:
// the wait ends as the stop comes. Returns false when a stop was requested
// (before or during the wait), true when the whole pause went by.
bool PauseUnlessCancelled(const ConnectionOptions& connection, std::chrono::milliseconds pause);

}  // namespace tessellon

#endif  // TESSELLON_STORAGE_REQUEST_RETRY_H_
