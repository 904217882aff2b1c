// Percent-encoding of a text for URLs and the printed HTML lines, and the
// decoding of such a text back to the bytes it stands for.

#ifndef TESSELLON_CODEC_PERCENT_ENCODE_H_
#define TESSELLON_CODEC_PERCENT_ENCODE_H_

#include <string_view>

#include "codec/text.h"

namespace tessellon {

// Writes each byte of `text` (its code page 936 bytes, or with `toUtf8` its UTF-8
// bytes) as "%" and two upper-case hexadecimal digits. With `keepUnreserved`,
// the ASCII letters, digits, "-" and "." stay as they are; "_", "~", "/" and the
// space are always escaped. The empty text gives the empty text.
Text PercentEncode(const Text& text, bool keepUnreserved = false, bool toUtf8 = false);

// The bytes `text` stands for: each "%" followed by two hexadecimal digits
// (either case) becomes the byte they write; every other byte stays as it is,
// a "%" without two such digits after it included. The result may hold any
// byte, a zero byte or bytes that are no character of any encoding among them:
// a caller that shows it makes it fit to show first.
Text PercentDecode(std::string_view text);

}  // namespace tessellon

#endif  // TESSELLON_CODEC_PERCENT_ENCODE_H_
