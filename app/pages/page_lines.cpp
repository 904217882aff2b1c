/*
 * Rebuilds a page's printed lines from its kept objects in any link format: each kept link goes
 * back to code page 936, through the same line builders a publish uses, and the line back to
 * UTF-8.
 */
#include "app/pages/page_lines.h"

#include "app/publish/html_lines.h"
#include "codec/encoding.h"

namespace tessellon {

std::string PageLines(const PageRecord& page, LinkFormat format) {
  std::string lines;
  for (const PageObject& object : page.objects) {
    // The line builders take the link as the plan had it, in code page 936.
    const Text link = Utf8ToAnsi(object.link);
    Text line;
    switch (format) {
      case LinkFormat::kMarkdown:
        line = MarkdownLine(link);
        break;
      case LinkFormat::kUrl:
        line = UrlLine(link);
        break;
      case LinkFormat::kHtml:
        // Only the HTML line needs the picture's size and whether this object is strip 0.
        line = ImageLine(link, object.strip == 0, page.pictureWidth, page.pictureHeight);
        break;
    }
    lines += AnsiToUtf8(line);
  }
  return lines;
}

LinkFormat PageLinkFormat(const PageRecord& page) {
  return LinkFormatFromName(page.options.linkFormat).value_or(LinkFormat::kHtml);
}

}  // namespace tessellon
