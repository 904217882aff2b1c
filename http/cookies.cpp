#include "http/cookies.h"

#include "http/text_search.h"

namespace tessellon {
namespace {

// Trims and turns a trailing ";" into "; ", so that splitting at "; " treats it
// like the same text without it.
void Normalise(Text& text) {
  text = http_text::Trim(text);
  if (!text.empty() && text.back() == ';') text += ' ';
}

bool EndsWith(const Text& text, const Text& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

Text CookieName(const Text& item) {
  std::size_t eq = http_text::Find(item, "=");
  if (eq == Text::npos) return http_text::Trim(item);
  return http_text::Trim(item.substr(0, eq));
}

bool HasCookieNamed(const std::vector<Text>& items, const Text& name) {
  for (const Text& item : items) {
    if (CookieName(item) == name) return true;
  }
  return false;
}

int FindListItem(const std::vector<Text>& items, const Text& text) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] == text) return static_cast<int>(i) + 1;
  }
  return -1;
}

Text RemoveDuplicateItems(const Text& text, const Text& separator) {
  std::vector<Text> taken;
  Text out;
  for (const Text& piece : http_text::Split(text, separator)) {
    if (FindListItem(taken, piece) != -1) continue;
    taken.push_back(piece);
    out += piece + separator;
  }
  if (out.size() >= separator.size()) out.resize(out.size() - separator.size());
  return out;
}

Text MergeCookies(Text& sent, Text& received) {
  Normalise(sent);
  Normalise(received);
  std::vector<Text> sentItems = http_text::Split(sent, "; ");
  std::vector<Text> items = http_text::Split(received, "; ");
  for (const Text& item : sentItems) {
    if (!HasCookieNamed(items, CookieName(item))) items.push_back(item);
  }
  Text result;
  for (const Text& item : items) {
    if (EndsWith(item, "=deleted")) continue;
    result += item + "; ";
  }
  if (result.size() >= 2) result.resize(result.size() - 2);
  result = RemoveDuplicateItems(result, "; ");
  sent = result;
  return result;
}

}  // namespace tessellon
