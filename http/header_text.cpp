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

}  // namespace tessellon
