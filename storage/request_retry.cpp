#include "storage/request_retry.h"

#include <algorithm>
#include <random>
#include <thread>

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
  constexpr std::chrono::milliseconds kStep(10);
  const auto end = std::chrono::steady_clock::now() + pause;
  while (!connection.Cancelled()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return true;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(end - now, kStep));
  }
  return false;
}

}  // namespace tessellon
