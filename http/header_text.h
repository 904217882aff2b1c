// Small text routines for header lines: the name and value of a line.
//
// Texts are code page 936; the colon is searched over characters, so the second
// byte of a double-byte character never matches. Stateless.

#ifndef TESSELLON_HTTP_HEADER_TEXT_H_
#define TESSELLON_HTTP_HEADER_TEXT_H_

#include "codec/text.h"

namespace tessellon {

// The trimmed text before the first ":" of `line`; empty when it holds no ":".
Text HeaderName(const Text& line);

// The trimmed text after the first ":" of `line` (later colons belong to the
// value); empty when it holds no ":".
Text HeaderValue(const Text& line);

}  // namespace tessellon

#endif  // TESSELLON_HTTP_HEADER_TEXT_H_
