// Operations on Text that respect code page 936 characters.
//
// A byte from 0x81 to 0xFE followed by another byte is one double-byte character;
// every other byte is a character of its own. Searches only match where a
// character starts, never at the second byte of a double-byte character.
// Positions are byte positions counted from 1; a failed search gives -1. Counts
// are byte counts. Letter-case handling (upper-casing, searches that ignore case)
// touches only the ASCII letters. All routines are stateless.

#ifndef TESSELLON_CODEC_TEXT_OPS_H_
#define TESSELLON_CODEC_TEXT_OPS_H_

#include <vector>

#include "codec/text.h"

namespace tessellon {

// Position of the first `pattern` that starts on a character at or after byte
// position `start` (1-based; values below 1 count as 1), or -1 when there is
// none. An empty pattern, or a start past the end, gives -1.
int TextFind(const Text& text, const Text& pattern, int start = 1, bool ignoreCase = false);

// Position of the last `pattern` that starts on a character, or -1.
int TextFindLast(const Text& text, const Text& pattern, bool ignoreCase = false);

// True when `text` holds `pattern` at a character boundary.
bool TextContains(const Text& text, const Text& pattern, bool ignoreCase = false);

// The first / last `count` bytes; the whole text when it is shorter, the empty
// text for a count of 0 or less.
Text TextLeft(const Text& text, int count);
Text TextRight(const Text& text, int count);

// `count` bytes from byte position `start` (1-based; below 1 counts as 1); a
// count of 0 or less, or a start past the end, gives the empty text.
Text TextMiddle(const Text& text, int start, int count);

// Every `from` (matched at character boundaries, left to right, without
// overlap) replaced by `to`. An empty `from` changes nothing.
Text TextReplace(const Text& text, const Text& from, const Text& to, bool ignoreCase = false);

// The pieces between the separators, in order. An empty piece between two
// adjacent separators or before a leading separator is kept; a trailing
// separator yields no piece after it; an empty text yields no pieces. An empty
// separator yields the whole text as one piece.
std::vector<Text> TextSplit(const Text& text, const Text& separator);

// The pieces joined with `separator` between them.
Text TextJoin(const std::vector<Text>& pieces, const Text& separator);

// Removes spaces (0x20) and full-width spaces (A1 A1) at both ends; tabs and
// line breaks stay.
Text TextTrim(const Text& text);

// "a" to "z" become "A" to "Z"; every other byte, Chinese included, stays.
Text TextUpper(const Text& text);

// True when `text` begins / ends with `part` byte for byte.
bool TextStartsWith(const Text& text, const Text& part);
bool TextEndsWith(const Text& text, const Text& part);

}  // namespace tessellon

#endif  // TESSELLON_CODEC_TEXT_OPS_H_
