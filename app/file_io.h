// Whole-file reads and writes for the commands: ReadFile, ReadWholeFile and
// WriteWholeFile live in platform/file_io.h, shared with the imaging module, which
// reads a picture file named by its bytes.

#ifndef TESSELLON_APP_FILE_IO_H_
#define TESSELLON_APP_FILE_IO_H_

#include "codec/text.h"
#include "platform/file_io.h"

#endif  // TESSELLON_APP_FILE_IO_H_
