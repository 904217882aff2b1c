#include "app/publish/link_format.h"

namespace tessellon {

const char* LinkFormatName(LinkFormat format) {
  switch (format) {
    case LinkFormat::kMarkdown:
      return "markdown";
    case LinkFormat::kUrl:
      return "url";
    case LinkFormat::kHtml:
      break;
  }
  return "html";
}

std::optional<LinkFormat> LinkFormatFromName(std::string_view name) {
  for (LinkFormat format : {LinkFormat::kHtml, LinkFormat::kMarkdown, LinkFormat::kUrl}) {
    if (name == LinkFormatName(format)) return format;
  }
  return std::nullopt;
}

Text MarkdownLine(const Text& link) {
  Text line = "![](";
  for (char c : link) {
    // Code page 936 trail bytes are never below 0x40, so none of these is part
    // of a Chinese character.
    if (c == '(' || c == ')' || c == '\\' || c == '<' || c == '>') line += '\\';
    line += c;
  }
  return line + ")\r\n";
}

Text UrlLine(const Text& link) { return link + "\r\n"; }

}  // namespace tessellon
