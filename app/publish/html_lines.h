// The HTML img lines the upload command writes for each stored picture.
//
// A picture at least 500 pixels wide (a strip: more than 500) is shown 700 pixels
// wide, the width of the shop's page column; a narrower one keeps its own size.
// Every line also carries a style that shows the image as a block no wider than
// the page, so strips join without a seam and shrink to a phone's width; editors
// that strip styles keep the attributes before it.
//
// Links name their objects exactly: the name and the extension are percent-encoded
// from their UTF-8 bytes, so a "?", "#" or "%" in them never starts a query, a
// fragment or an escape. Inside a line, the link is escaped as an HTML attribute
// value, so no text of the site, name or extension can close the attribute.
// Plain functions of their arguments, callable from any thread.

#ifndef TESSELLON_APP_PUBLISH_HTML_LINES_H_
#define TESSELLON_APP_PUBLISH_HTML_LINES_H_

#include <cstdint>

#include "codec/text.h"

namespace tessellon {

// The name as it appears in a link: its UTF-8 bytes percent-encoded, letters,
// digits, "-" and "." kept. The same bytes the object's key is stored under.
Text LinkName(const Text& pictureName);

// `value` made safe inside a double-quoted HTML attribute: "&", '"', "<" and ">"
// written as character references; every other byte as it is.
Text HtmlAttributeValue(const Text& value);

// The link of the whole picture: site, "/", link name, the extension encoded
// like the name.
Text WholePictureLink(const Text& site, const Text& pictureName, const Text& extension);

// The link of strip `index`: site, "/", link name, "_", index, the extension
// encoded like the name.
Text StripLink(const Text& site, const Text& pictureName, int index, const Text& extension);

// The HTML line of the object at `link`: the whole picture (`whole`) of
// `width` by `height` pixels, or a strip of a picture `width` pixels wide,
// ending in "\r\n". The two below are this line of their links; the page
// library writes a page's lines again with it from the links it kept.
Text ImageLine(const Text& link, bool whole, std::int32_t width, std::int32_t height);

// The line of the whole picture, width by height pixels, ending in "\r\n".
// The link inside it is escaped with HtmlAttributeValue.
Text WholePictureLine(const Text& site, const Text& pictureName, const Text& extension,
                      std::int32_t width, std::int32_t height);

// The line of strip `index` of a picture `width` pixels wide, ending in "\r\n".
Text StripLine(const Text& site, const Text& pictureName, int index, const Text& extension,
               std::int32_t width);

// The same lines for a `link` made already: WholePictureLine and StripLine
// are these of WholePictureLink and StripLink.
Text WholePictureLineOfLink(const Text& link, std::int32_t width, std::int32_t height);
Text StripLineOfLink(const Text& link, std::int32_t width);

}  // namespace tessellon

#endif  // TESSELLON_APP_PUBLISH_HTML_LINES_H_
