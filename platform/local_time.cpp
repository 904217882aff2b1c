#include "platform/local_time.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace tessellon {

std::string LocalIsoTime(std::int64_t unixSeconds) {
  const std::time_t moment = static_cast<std::time_t>(unixSeconds);
  std::tm local{};
#ifdef _WIN32
  if (localtime_s(&local, &moment) != 0) return {};
  // The local fields read as UTC, less the moment: seconds east of UTC, daylight
  // saving included (MinGW's C library has no _get_timezone).
  std::tm fields = local;
  const std::time_t asUtc = _mkgmtime(&fields);
  if (asUtc == static_cast<std::time_t>(-1)) return {};
  const long offset = static_cast<long>(asUtc - moment);
#else
  if (localtime_r(&moment, &local) == nullptr) return {};
  const long offset = local.tm_gmtoff;  // seconds east of UTC, daylight saving included
#endif
  const long minutes = (offset < 0 ? -offset : offset) / 60;
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld",
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec, offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
  return text;
}

std::int64_t UnixSecondsNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace tessellon
