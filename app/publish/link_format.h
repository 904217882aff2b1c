// The formats of the lines a publish writes for each stored picture: the HTML
// img line (the default), a Markdown image, or the bare link.
//
// The window keeps the chosen format with its options and `tessellon-cli publish
// --links` names it; MakePublishPlan writes each item's line in it. Plain
// functions of their arguments, callable from any thread.

#ifndef TESSELLON_APP_PUBLISH_LINK_FORMAT_H_
#define TESSELLON_APP_PUBLISH_LINK_FORMAT_H_

#include <optional>
#include <string_view>

#include "codec/text.h"

namespace tessellon {

enum class LinkFormat { kHtml, kMarkdown, kUrl };

// The name a format goes by on the command line and in the window's options:
// "html", "markdown" or "url".
const char* LinkFormatName(LinkFormat format);

// The format named `name` (exactly one of the names above); nothing otherwise.
std::optional<LinkFormat> LinkFormatFromName(std::string_view name);

// The Markdown image of `link`, "![](link)\r\n". The characters that would end
// or break the destination ("(", ")", "\", "<", ">") are escaped with a
// backslash, so the image names exactly the link.
Text MarkdownLine(const Text& link);

// The bare link on a line of its own, "link\r\n".
Text UrlLine(const Text& link);

}  // namespace tessellon

#endif  // TESSELLON_APP_PUBLISH_LINK_FORMAT_H_
