// Standard Base64 (RFC 4648, section 4): the alphabet A-Z a-z 0-9 + /, "="
// padding, no line breaks. The storage service's tokens and several URL path
// segments carry it; the URL-safe form the service wants is made by the storage
// client from this output. There is no decoder: nothing in the program needs one.

#ifndef TESSELLON_CODEC_BASE64_H_
#define TESSELLON_CODEC_BASE64_H_

#include "codec/text.h"

namespace tessellon {

// 4 * ceil(n / 3) characters for n bytes; the empty text for no bytes. Zero
// bytes are encoded like any other.
Text Base64Encode(const Bytes& data);

}  // namespace tessellon

#endif  // TESSELLON_CODEC_BASE64_H_
