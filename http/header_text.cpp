#include "http/header_text.h"

#include "http/text_search.h"

namespace tessellon {
namespace {

std::size_t StartOffset(int start) { return start > 1 ? static_cast<std::size_t>(start - 1) : 0; }

}  // namespace

Text HeaderName(const Text& line) {
  std::size_t colon = http_text::Find(line, ":");
  if (colon == Text::npos) return Text();
  return http_text::Trim(line.substr(0, colon));
}

Text HeaderValue(const Text& line) {
  std::size_t colon = http_text::Find(line, ":");
  if (colon == Text::npos) return Text();
  return http_text::Trim(line.substr(colon + 1));
}

Text TextBefore(const Text& text, const Text& separator, int start, bool ignoreCase) {
  if (separator.empty()) return Text();
  std::size_t at = http_text::Find(text, separator, StartOffset(start), ignoreCase);
  if (at == Text::npos) return Text();
  return text.substr(0, at);
}

Text TextBetween(const Text& text, const Text& left, const Text& right, int start,
                 bool ignoreCase) {
  if (left.empty() || right.empty()) return Text();
  std::size_t l = http_text::Find(text, left, StartOffset(start), ignoreCase);
  if (l == Text::npos) return Text();
  std::size_t from = l + left.size();
  std::size_t r = http_text::Find(text, right, from, ignoreCase);
  if (r == Text::npos) return Text();
  return text.substr(from, r - from);
}

}  // namespace tessellon
