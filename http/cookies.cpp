#include "http/cookies.h"

#include "codec/text_ops.h"

namespace tessellon {
namespace {

// Trims and turns a trailing ";" into "; ", so that splitting at "; " treats it
// like the same text without it.
void Normalise(Text& text) {
  text = TextTrim(text);
  if (!text.empty() && text.back() == ';') text += ' ';
}

}  // namespace

Text CookieName(const Text& item) {
  int eq = TextFind(item, "=");
  if (eq < 0) return TextTrim(item);
  return TextTrim(item.substr(0, static_cast<std::size_t>(eq - 1)));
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
  for (const Text& piece : TextSplit(text, separator)) {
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
  std::vector<Text> sentItems = TextSplit(sent, "; ");
  std::vector<Text> items = TextSplit(received, "; ");
  for (const Text& item : sentItems) {
    if (!HasCookieNamed(items, CookieName(item))) items.push_back(item);
  }
  Text result;
  for (const Text& item : items) {
    if (TextEndsWith(item, "=deleted")) continue;
    result += item + "; ";
  }
  if (result.size() >= 2) result.resize(result.size() - 2);
  result = RemoveDuplicateItems(result, "; ");
  sent = result;
  return result;
}

}  // namespace tessellon
