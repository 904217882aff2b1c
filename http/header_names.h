// Capitalisation of request header names: "content-type: x" goes out as
// "Content-Type: x". Values are never changed. Stateless.

#ifndef TESSELLON_HTTP_HEADER_NAMES_H_
#define TESSELLON_HTTP_HEADER_NAMES_H_

#include "codec/text.h"

namespace tessellon {

// The header lines of `headers` (separated by CR LF) with the first letter of
// each name and every letter right after a "-" in the name upper-cased (ASCII
// a to z only; nothing is lower-cased). Lines without ":" (empty ones included)
// are dropped. The lines are joined by CR LF, with none at the end.
Text CapitaliseHeaderNames(const Text& headers);

// `text` with its first byte upper-cased when it is "a" to "z".
Text CapitaliseFirstLetter(const Text& text);

}  // namespace tessellon

#endif  // TESSELLON_HTTP_HEADER_NAMES_H_
