#include "http/header_names.h"

#include <vector>

#include "http/text_search.h"

namespace tessellon {

Text CapitaliseFirstLetter(const Text& text) {
  Text out = text;
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

Text CapitaliseHeaderNames(const Text& headers) {
  Text result;
  for (const Text& line : http_text::Split(headers, "\r\n")) {
    std::size_t colon = http_text::Find(line, ":");
    if (colon == Text::npos) continue;
    Text name = line.substr(0, colon);
    Text newName;
    if (!http_text::Contains(name, "-")) {
      newName = CapitaliseFirstLetter(name);
    } else {
      std::vector<Text> pieces = http_text::Split(name, "-");
      for (Text& piece : pieces) piece = CapitaliseFirstLetter(piece);
      newName = http_text::Join(pieces, "-");
    }
    // The new name is never longer than the old one (a trailing "-" yields no
    // piece), so the rest of the line is taken from the new name's length on.
    result += newName + line.substr(newName.size()) + "\r\n";
  }
  if (!result.empty()) result.resize(result.size() - 2);
  return result;
}

}  // namespace tessellon
