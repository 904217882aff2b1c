// Percent-encoding of a text for URLs and the printed HTML lines.

#ifndef TESSELLON_CODEC_PERCENT_ENCODE_H_
#define TESSELLON_CODEC_PERCENT_ENCODE_H_

#include "codec/text.h"

namespace tessellon {

// Writes each byte of `text` (its code page 936 bytes, or with `toUtf8` its UTF-8
// bytes) as "%" and two upper-case hexadecimal digits. With `keepUnreserved`,
// the ASCII letters, digits, "-" and "." stay as they are; "_", "~", "/" and the
// space are always escaped. The empty text gives the empty text.
Text PercentEncode(const Text& text, bool keepUnreserved = false, bool toUtf8 = false);

}  // namespace tessellon

#endif  // TESSELLON_CODEC_PERCENT_ENCODE_H_
