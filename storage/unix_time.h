// The clock the storage service's deadlines are written in.

#ifndef TESSELLON_STORAGE_UNIX_TIME_H_
#define TESSELLON_STORAGE_UNIX_TIME_H_

#include "codec/text.h"

namespace tessellon {

// The current Unix time (whole seconds since 1970-01-01 00:00:00 UTC, whatever
// the machine's time zone) as decimal text, cut to its first 10 characters: 10
// digits for every date from late 2001 to the year 2286.
Text UnixTimeText();

}  // namespace tessellon

#endif  // TESSELLON_STORAGE_UNIX_TIME_H_
