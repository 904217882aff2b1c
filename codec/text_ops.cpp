/*
 * Searches, slices, splits and trims code page 936 text. Each character-aware routine walks from
 * byte 0 using CharLength, so it only stands on character starts, and tests MatchesAt there. The
 * positions it returns are those byte offsets plus 1. Slicing and the prefix and suffix tests
 * count raw bytes and ignore character starts.
 */
#include "codec/text_ops.h"

#include <algorithm>

namespace tessellon {
namespace {

bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Bytes taken by the character that starts at `i`.
size_t CharLength(const Text& text, size_t i) {
  // A lead byte in the last position has no partner and counts as one byte, so the walk never
  // steps past the end.
  return (IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ? 2 : 1;
}

unsigned char FoldAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

bool MatchesAt(const Text& text, size_t i, const Text& pattern, bool ignoreCase) {
  if (text.size() - i < pattern.size()) return false;
  for (size_t k = 0; k < pattern.size(); ++k) {
    unsigned char a = static_cast<unsigned char>(text[i + k]);
    unsigned char b = static_cast<unsigned char>(pattern[k]);
    if (ignoreCase ? FoldAscii(a) != FoldAscii(b) : a != b) return false;
  }
  return true;
}

// Zero-based index of the first match at a character start at or after byte
// `from`, or npos.
size_t FindFrom(const Text& text, const Text& pattern, size_t from, bool ignoreCase) {
  if (pattern.empty()) return Text::npos;
  // The walk starts at 0 even when `from` is later, because only a walk from the beginning can
  // tell which bytes start a character.
  for (size_t i = 0; i < text.size(); i += CharLength(text, i)) {
    if (i >= from && MatchesAt(text, i, pattern, ignoreCase)) return i;
  }
  return Text::npos;
}

}  // namespace

int TextFind(const Text& text, const Text& pattern, int start, bool ignoreCase) {
  size_t from = start < 1 ? 0 : static_cast<size_t>(start) - 1;
  if (from >= text.size()) return -1;
  size_t at = FindFrom(text, pattern, from, ignoreCase);
  return at == Text::npos ? -1 : static_cast<int>(at) + 1;
}

int TextFindLast(const Text& text, const Text& pattern, bool ignoreCase) {
  if (pattern.empty()) return -1;
  int last = -1;
  for (size_t i = 0; i < text.size(); i += CharLength(text, i)) {
    // Overlapping matches all count, so searching "aaa" for "aa" gives 2.
    if (MatchesAt(text, i, pattern, ignoreCase)) last = static_cast<int>(i) + 1;
  }
  return last;
}

bool TextContains(const Text& text, const Text& pattern, bool ignoreCase) {
  return FindFrom(text, pattern, 0, ignoreCase) != Text::npos;
}

Text TextLeft(const Text& text, int count) {
  if (count <= 0) return Text();
  return text.substr(0, std::min(text.size(), static_cast<size_t>(count)));
}

Text TextRight(const Text& text, int count) {
  if (count <= 0) return Text();
  size_t n = std::min(text.size(), static_cast<size_t>(count));
  return text.substr(text.size() - n);
}

Text TextMiddle(const Text& text, int start, int count) {
  if (count <= 0) return Text();
  size_t from = start < 1 ? 0 : static_cast<size_t>(start) - 1;
  if (from >= text.size()) return Text();
  return text.substr(from, static_cast<size_t>(count));
}

Text TextReplace(const Text& text, const Text& from, const Text& to, bool ignoreCase) {
  if (from.empty()) return text;
  Text result;
  result.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (MatchesAt(text, i, from, ignoreCase)) {
      result += to;
      // After a match the walk resumes right after it, so matches never overlap: replacing "aa" by
      // "b" in "aaa" gives "ba".
      i += from.size();
    } else {
      size_t n = CharLength(text, i);
      result.append(text, i, n);
      i += n;
    }
  }
  return result;
}

std::vector<Text> TextSplit(const Text& text, const Text& separator) {
  std::vector<Text> pieces;
  if (text.empty()) return pieces;
  if (separator.empty()) {
    pieces.push_back(text);
    return pieces;
  }
  // One walk over the character starts: a reply's header block can hold many
  // thousands of lines, and restarting the walk per piece would be quadratic.
  size_t begin = 0;
  for (size_t i = 0; i < text.size(); i += CharLength(text, i)) {
    // The i >= begin test skips character starts inside a separator just matched. For example,
    // "a,,,b" split on ",," gives "a" and ",b".
    if (i >= begin && MatchesAt(text, i, separator, false)) {
      pieces.push_back(text.substr(begin, i - begin));
      begin = i + separator.size();
    }
  }
  // Nothing is added when the text ends with a separator, which is why "a," split on "," gives
  // only "a".
  if (begin < text.size()) pieces.push_back(text.substr(begin));
  return pieces;
}

Text TextJoin(const std::vector<Text>& pieces, const Text& separator) {
  Text result;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) result += separator;
    result += pieces[i];
  }
  return result;
}

Text TextTrim(const Text& text) {
  static const Text kFullWidthSpace = "\xA1\xA1";
  size_t begin = 0;
  size_t end = text.size();
  for (;;) {
    // Each step consumes a whole character, so begin stays on a character start, and an A1 A1
    // found there is one character.
    if (begin < end && text[begin] == ' ') {
      ++begin;
    } else if (end - begin >= 2 && text.compare(begin, 2, kFullWidthSpace) == 0) {
      begin += 2;
    } else {
      break;
    }
  }
  // At the end, A1 A1 only counts when it is one character, so the trail byte of
  // a Chinese character followed by a lone A1 never passes for a space.
  std::vector<size_t> starts;
  for (size_t i = begin; i < end; i += CharLength(text, i)) starts.push_back(i);
  while (!starts.empty()) {
    size_t last = starts.back();
    // For the bytes D6 A1 A1, the starts are 0 and 2. The last character is therefore the lone A1,
    // and nothing is trimmed.
    bool space = (end - last == 1 && text[last] == ' ') ||
                 (end - last == 2 && text.compare(last, 2, kFullWidthSpace) == 0);
    if (!space) break;
    end = last;
    starts.pop_back();
  }
  return text.substr(begin, end - begin);
}

Text TextUpper(const Text& text) {
  Text result = text;
  // Stepping by character leaves trail bytes alone even when their values fall between 'a' and
  // 'z'.
  for (size_t i = 0; i < result.size(); i += CharLength(result, i)) {
    if (result[i] >= 'a' && result[i] <= 'z') result[i] = static_cast<char>(result[i] - 32);
  }
  return result;
}

bool TextStartsWith(const Text& text, const Text& part) {
  return text.size() >= part.size() && text.compare(0, part.size(), part) == 0;
}

bool TextEndsWith(const Text& text, const Text& part) {
  return text.size() >= part.size() &&
         text.compare(text.size() - part.size(), part.size(), part) == 0;
}

}  // namespace tessellon
