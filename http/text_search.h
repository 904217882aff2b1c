// Character-aware searching, splitting and trimming of code page 936 texts, as
// the header and cookie routines of this module need them.
//
// A search never matches at the second byte of a double-byte character: matches
// may start only where a character starts. Internal to the http module; the
// routines are stateless.

#ifndef TESSELLON_HTTP_TEXT_SEARCH_H_
#define TESSELLON_HTTP_TEXT_SEARCH_H_

#include <cstddef>
#include <string>
#include <vector>

#include "codec/text.h"

namespace tessellon::http_text {

// Byte offset of the first occurrence of `pattern` in `text` that starts at a
// character boundary at or after byte offset `from`; std::string::npos when there
// is none (an empty pattern matches at the first boundary at or after `from`).
// With `ignoreCase`, ASCII letters of single-byte characters compare without
// regard to case; double-byte characters always compare exactly.
std::size_t Find(const Text& text, const Text& pattern, std::size_t from = 0,
                 bool ignoreCase = false);

// True when `text` holds `pattern` (see Find).
bool Contains(const Text& text, const Text& pattern, bool ignoreCase = false);

// Removes every occurrence of `pattern` from `text` (see Find for matching).
Text RemoveAll(const Text& text, const Text& pattern, bool ignoreCase = false);

// The pieces of `text` between occurrences of `separator`, in order. An empty
// piece between adjacent separators or before a leading one is kept; nothing is
// produced for a trailing separator; an empty text gives no pieces.
std::vector<Text> Split(const Text& text, const Text& separator);

// `pieces` joined with `separator` between them.
Text Join(const std::vector<Text>& pieces, const Text& separator);

// `text` without spaces (0x20) and full-width spaces (A1 A1) at both ends.
Text Trim(const Text& text);

}  // namespace tessellon::http_text

#endif  // TESSELLON_HTTP_TEXT_SEARCH_H_
