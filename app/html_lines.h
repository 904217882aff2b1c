// The HTML img lines the upload command writes for each stored picture.
//
// A picture at least 500 pixels wide (a strip: more than 500) is shown 700 pixels
// wide, the width of the shop's page column; a narrower one keeps its own size.

#ifndef TESSELLON_APP_HTML_LINES_H_
#define TESSELLON_APP_HTML_LINES_H_

#include <cstdint>

#include "codec/text.h"

namespace tessellon {

// The name as it appears in a link: its UTF-8 bytes percent-encoded, letters,
// digits, "-" and "." kept. The same bytes the object's key is stored under.
Text LinkName(const Text& pictureName);

// The link of the whole picture: site, "/", link name, extension.
Text WholePictureLink(const Text& site, const Text& pictureName, const Text& extension);

// The link of strip `index`: site, "/", link name, "_", index, extension.
Text StripLink(const Text& site, const Text& pictureName, int index, const Text& extension);

// The line of the whole picture, width by height pixels, ending in "\r\n".
Text WholePictureLine(const Text& site, const Text& pictureName, const Text& extension,
                      std::int32_t width, std::int32_t height);

// The line of strip `index` of a picture `width` pixels wide, ending in "\r\n".
Text StripLine(const Text& site, const Text& pictureName, int index, const Text& extension,
               std::int32_t width);

}  // namespace tessellon

#endif  // TESSELLON_APP_HTML_LINES_H_
