// The time of day as people read it where the program runs: a moment (Unix
// seconds) written in ISO 8601 in the local time zone with its offset, e.g.
// "2026-12-13T11:45:02+08:00", and the moment now. Functions of the process's
// time zone (TZ, or the system's), callable from any thread.

#ifndef TESSELLON_PLATFORM_LOCAL_TIME_H_
#define TESSELLON_PLATFORM_LOCAL_TIME_H_

#include <cstdint>
#include <string>

namespace tessellon {

// `unixSeconds` as local ISO 8601 with the zone's offset ("Z" is never
// written: UTC reads "+00:00"). The empty text for a moment the system
// cannot convert.
std::string LocalIsoTime(std::int64_t unixSeconds);

// The moment now, in Unix seconds.
std::int64_t UnixSecondsNow();

}  // namespace tessellon

#endif  // TESSELLON_PLATFORM_LOCAL_TIME_H_
