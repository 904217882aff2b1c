#include "app/present/output_line_tip.h"

#include "app/present/console_text.h"
#include "codec/encoding.h"
#include "codec/percent_encode.h"

namespace tessellon {
namespace {

// U+FFFD, the replacement character, in UTF-8.
constexpr char kReplacement[] = "\xEF\xBF\xBD";

// `bytes` as valid UTF-8: what is not UTF-8 becomes U+FFFD. The conversions
// end a text at a zero byte, so the pieces between zero bytes go one by one.
std::string ValidUtf8(const Text& bytes) {
  std::string shown;
  std::size_t start = 0;
  for (;;) {
    const std::size_t zero = bytes.find('\0', start);
    const Text piece = bytes.substr(start, zero == Text::npos ? Text::npos : zero - start);
    shown += Utf16ToMultiByte(MultiByteToUtf16(piece, CodePage::kUtf8), CodePage::kUtf8);
    if (zero == Text::npos) return shown;
    shown += kReplacement;
    start = zero + 1;
  }
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The first link in `line`, or nothing.
std::string_view FirstLink(std::string_view line) {
  for (std::size_t at = 0; at < line.size(); ++at) {
    const std::string_view rest = line.substr(at);
    if (!StartsWithNoCase(rest, "http://") && !StartsWithNoCase(rest, "https://")) continue;
    const std::size_t end = rest.find_first_of("\"'()<> \t");
    return rest.substr(0, end);
  }
  return {};
}

// `line` without the line end it was written with.
std::string_view WithoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

std::string Size(const StripRect& r) {
  return "（" + std::to_string(r.width) + "×" + std::to_string(r.height) + " 像素）";
}

}  // namespace

std::string LinkNameShown(std::string_view link) {
  const std::size_t slash = link.rfind('/');
  const std::string_view segment = slash == std::string_view::npos ? link : link.substr(slash + 1);
  return EscapeControls(ValidUtf8(PercentDecode(segment)));
}

std::string OutputLineTip(std::string_view line, const PublishPlan* plan) {
  line = WithoutLineEnd(line);
  if (line.empty()) return {};
  if (plan != nullptr) {
    for (const PublishItem& item : plan->items) {
      const std::string written = AnsiToUtf8(item.line);
      if (WithoutLineEnd(written) != line) continue;
      const std::string name = LinkNameShown(AnsiToUtf8(item.link));
      if (plan->whole) return "整张图片：" + name + Size(item.source);
      return "第 " + std::to_string(item.index) + " 张，共 " + std::to_string(plan->items.size()) +
             " 张：" + name + Size(item.source);
    }
  }
  const std::string_view link = FirstLink(line);
  if (link.empty()) return {};
  return LinkNameShown(link);
}

}  // namespace tessellon
