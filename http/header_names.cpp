#include "http/header_names.h"

#include <vector>

#include "codec/text_ops.h"

namespace tessellon {

Text CapitaliseFirstLetter(const Text& text) {
  Text out = text;
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z')
    out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

Text CapitaliseHeaderNames(const Text& headers) {
  Text result;
  for (const Text& line : TextSplit(headers, "\r\n")) {
    int colon = TextFind(line, ":");
    if (colon < 0) continue;
    Text name = line.substr(0, static_cast<std::size_t>(colon - 1));
    Text newName;
    if (!TextContains(name, "-")) {
      newName = CapitaliseFirstLetter(name);
    } else {
      std::vector<Text> pieces = TextSplit(name, "-");
      for (Text& piece : pieces) piece = CapitaliseFirstLetter(piece);
      newName = TextJoin(pieces, "-");
    }
    // The new name is never longer than the old one (a trailing "-" yields no
    // piece), so the rest of the line is taken from the new name's length on.
    result += newName + line.substr(newName.size()) + "\r\n";
  }
  if (!result.empty()) result.resize(result.size() - 2);
  return result;
}

}  // namespace tessellon
