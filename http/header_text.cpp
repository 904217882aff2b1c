#include "http/header_text.h"

#include "codec/text_ops.h"

namespace tessellon {

namespace {

// Byte index of the first ":" of `line`, or npos.
std::size_t ColonIndex(const Text& line) {
  int at = TextFind(line, ":");
  return at < 0 ? Text::npos : static_cast<std::size_t>(at - 1);
}

}  // namespace

Text HeaderName(const Text& line) {
  std::size_t colon = ColonIndex(line);
  if (colon == Text::npos) return Text();
  return TextTrim(line.substr(0, colon));
}

Text HeaderValue(const Text& line) {
  std::size_t colon = ColonIndex(line);
  if (colon == Text::npos) return Text();
  return TextTrim(line.substr(colon + 1));
}

Text TextBefore(const Text& text, const Text& separator, int start, bool ignoreCase) {
  int at = TextFind(text, separator, start, ignoreCase);
  if (at < 0) return Text();
  return text.substr(0, static_cast<std::size_t>(at - 1));
}

Text TextBetween(const Text& text, const Text& left, const Text& right, int start,
                 bool ignoreCase) {
  if (right.empty()) return Text();
  int l = TextFind(text, left, start, ignoreCase);
  if (l < 0) return Text();
  std::size_t from = static_cast<std::size_t>(l - 1) + left.size();
  int r = TextFind(text, right, static_cast<int>(from) + 1, ignoreCase);
  if (r < 0) return Text();
  return text.substr(from, static_cast<std::size_t>(r - 1) - from);
}

}  // namespace tessellon
