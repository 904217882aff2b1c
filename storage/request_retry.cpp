#include "storage/request_retry.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <random>

namespace tessellon {

bool IsTransientFailure(const ServiceResult& result) {
  if (result.status >= 500 && result.status <= 599) return true;
  if (result.status != 0) return false;
  switch (result.transportError) {
    case TransportError::kRefused:
    case TransportError::kTimedOut:
    case TransportError::kNameNotResolved:
    case TransportError::kAborted:
      return true;
    case TransportError::kNone:  // nothing was sent
    case TransportError::kCertificate:
    case TransportError::kNoCaBundle:
    case TransportError::kCancelled:
    case TransportError::kOther:
      break;
  }
  return false;
}

std::chrono::milliseconds RetryPause(const ConnectionOptions& connection, int retry) {
  // Several uploads that failed together spread their retries out instead of
  // meeting the service again at the same moment.
  thread_local std::minstd_rand random(std::random_device{}());
  std::uniform_real_distribution<double> jitter(0.8, 1.2);
  const double base = 500.0 * static_cast<double>(1 << std::clamp(retry - 1, 0, 10));
  const double scale = std::max(connection.retryPauseScale, 0.0);
  return std::chrono::milliseconds(static_cast<long long>(base * jitter(random) * scale));
}

bool PauseUnlessCancelled(const ConnectionOptions& connection, std::chrono::milliseconds pause) {
  // Nothing notifies the variable: the wait ends when the pause is over or, through
  // the stop token's callback, when a stop is requested.
  std::mutex mutex;
  std::condition_variable_any woken;
  std::unique_lock<std::mutex> lock(mutex);
  woken.wait_for(lock, connection.stop, pause, [] { return false; });
  return !connection.Cancelled();
}

}  // namespace tessellon
