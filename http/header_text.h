// Small text routines for header lines: the name and value of a line, and the
// text before or between markers.
//
// Texts are code page 936; searches run over characters, so the second byte of a
// double-byte character never matches. Positions are 1-based. Stateless.

#ifndef TESSELLON_HTTP_HEADER_TEXT_H_
#define TESSELLON_HTTP_HEADER_TEXT_H_

#include "codec/text.h"

namespace tessellon {

// The trimmed text before the first ":" of `line`; empty when it holds no ":".
Text HeaderName(const Text& line);

// The trimmed text after the first ":" of `line` (later colons belong to the
// value); empty when it holds no ":".
Text HeaderValue(const Text& line);

// The text from the start of `text` up to the first occurrence of `separator`
// found at or after position `start`; empty when there is none. With
// `ignoreCase`, ASCII letters match without regard to case.
Text TextBefore(const Text& text, const Text& separator, int start = 1, bool ignoreCase = false);

// The text that follows the first occurrence of `left` (searched from `start`)
// up to the next occurrence of `right` after it; empty when either is missing.
Text TextBetween(const Text& text, const Text& left, const Text& right, int start = 1,
                 bool ignoreCase = false);

}  // namespace tessellon

#endif  // TESSELLON_HTTP_HEADER_TEXT_H_
