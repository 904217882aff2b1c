// A code page 936 file name as the UTF-16LE bytes a wide-character file interface
// takes.
//
// Internal to the imaging module and its tests: on this platform the measuring
// routine opens a named file by its UTF-8 path (platform/file_io.h), so no caller
// outside needs the wide form. Stateless; any thread.

#ifndef TESSELLON_IMAGING_PATH_TO_WIDE_H_
#define TESSELLON_IMAGING_PATH_TO_WIDE_H_

#include "codec/text.h"

namespace tessellon {

// `text` (code page 936) as UTF-16LE with a two-byte terminator, which
// `dropTerminator` leaves off. An empty text gives empty Bytes.
Bytes PathToWide(const Text& text, bool dropTerminator = false);

}  // namespace tessellon

#endif  // TESSELLON_IMAGING_PATH_TO_WIDE_H_
