// The clock the storage service's deadlines are written in: Unix time, whole
// seconds since 1970-01-01 00:00:00 UTC, whatever the machine's time zone.

#include <chrono>

#include "storage/connection_options.h"

namespace tessellon {
namespace {

long long SystemUnixSeconds() {
  // The system clock counts from the Unix epoch in UTC; the local zone never
  // enters, so a deadline means the same instant to the service everywhere.
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::seconds>(now).count();
}

}  // namespace

std::int64_t ConnectionOptions::Now() const {
  return unixTime ? unixTime() : static_cast<std::int64_t>(SystemUnixSeconds());
}

}  // namespace tessellon
