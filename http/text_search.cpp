#include "http/text_search.h"

namespace tessellon::http_text {
namespace {

// Length in bytes of the character that starts at `i`: two for a lead byte of
// code page 936 followed by another byte, else one.
std::size_t CharLength(const Text& text, std::size_t i) {
  unsigned char c = static_cast<unsigned char>(text[i]);
  return (c >= 0x81 && c <= 0xFE && i + 1 < text.size()) ? 2 : 1;
}

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// True when `pattern` occurs at byte `i` of `text`. Case folding applies only to
// bytes that are single-byte characters of the pattern.
bool MatchesAt(const Text& text, const Text& pattern, std::size_t i, bool ignoreCase) {
  if (i + pattern.size() > text.size()) return false;
  for (std::size_t k = 0; k < pattern.size();) {
    std::size_t len = CharLength(pattern, k);
    for (std::size_t b = 0; b < len; ++b) {
      char a = text[i + k + b];
      char p = pattern[k + b];
      if (ignoreCase && len == 1) {
        a = FoldAscii(a);
        p = FoldAscii(p);
      }
      if (a != p) return false;
    }
    k += len;
  }
  return true;
}

bool IsSpaceAt(const Text& text, std::size_t i, std::size_t len) {
  if (len == 1) return text[i] == ' ';
  return static_cast<unsigned char>(text[i]) == 0xA1 &&
         static_cast<unsigned char>(text[i + 1]) == 0xA1;
}

}  // namespace

std::size_t Find(const Text& text, const Text& pattern, std::size_t from, bool ignoreCase) {
  for (std::size_t i = 0; i <= text.size(); i += (i < text.size() ? CharLength(text, i) : 1)) {
    if (i < from) continue;
    if (MatchesAt(text, pattern, i, ignoreCase)) return i;
    if (i == text.size()) break;
  }
  return std::string::npos;
}

bool Contains(const Text& text, const Text& pattern, bool ignoreCase) {
  return Find(text, pattern, 0, ignoreCase) != std::string::npos;
}

Text RemoveAll(const Text& text, const Text& pattern, bool ignoreCase) {
  if (pattern.empty()) return text;
  Text out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (MatchesAt(text, pattern, i, ignoreCase)) {
      i += pattern.size();
      continue;
    }
    std::size_t len = CharLength(text, i);
    out.append(text, i, len);
    i += len;
  }
  return out;
}

std::vector<Text> Split(const Text& text, const Text& separator) {
  std::vector<Text> pieces;
  if (text.empty()) return pieces;
  if (separator.empty()) return {text};
  std::size_t start = 0;
  while (true) {
    std::size_t at = Find(text, separator, start);
    if (at == std::string::npos) {
      if (start < text.size()) pieces.push_back(text.substr(start));
      break;
    }
    pieces.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  return pieces;
}

Text Join(const std::vector<Text>& pieces, const Text& separator) {
  Text out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) out += separator;
    out += pieces[i];
  }
  return out;
}

Text Trim(const Text& text) {
  // Walk the characters once, remembering where the non-space run begins and ends.
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = CharLength(text, i);
    if (!IsSpaceAt(text, i, len)) {
      if (begin == text.size()) begin = i;
      end = i + len;
    }
    i += len;
  }
  if (begin >= end) return Text();
  return text.substr(begin, end - begin);
}

}  // namespace tessellon::http_text
