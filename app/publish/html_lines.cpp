#include "app/publish/html_lines.h"

#include <string>

#include "codec/percent_encode.h"

namespace tessellon {
namespace {

// The attributes every line ends with. The style makes each image a block of its
// own that shrinks with a narrow page: strips then join without the gap an inline
// image leaves under the text baseline in a standards-mode page.
const char kLineTail[] =
    "\" border=\"0\" vspace=\"0\" hspace=\"0\" "
    "style=\"display:block;max-width:100%;height:auto\"/>\r\n";

}  // namespace

Text LinkName(const Text& pictureName) { return PercentEncode(pictureName, true, true); }

Text HtmlAttributeValue(const Text& value) {
  Text escaped;
  escaped.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

Text WholePictureLink(const Text& site, const Text& pictureName, const Text& extension) {
  return site + "/" + LinkName(pictureName) + LinkName(extension);
}

Text StripLink(const Text& site, const Text& pictureName, int index, const Text& extension) {
  return site + "/" + LinkName(pictureName) + "_" + std::to_string(index) + LinkName(extension);
}

Text ImageLine(const Text& link, bool whole, std::int32_t width, std::int32_t height) {
  Text line = "<img src=\"" + HtmlAttributeValue(link);
  if (!whole) {
    line += "\" width=\"";
    line += width > 500 ? std::string("700") : std::to_string(width);
  } else if (width >= 500) {
    line += "\" width=\"700";
  } else {
    line += "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height);
  }
  return line + kLineTail;
}

Text WholePictureLine(const Text& site, const Text& pictureName, const Text& extension,
                      std::int32_t width, std::int32_t height) {
  return WholePictureLineOfLink(WholePictureLink(site, pictureName, extension), width, height);
}

Text StripLine(const Text& site, const Text& pictureName, int index, const Text& extension,
               std::int32_t width) {
  return StripLineOfLink(StripLink(site, pictureName, index, extension), width);
}

Text WholePictureLineOfLink(const Text& link, std::int32_t width, std::int32_t height) {
  return ImageLine(link, true, width, height);
}

Text StripLineOfLink(const Text& link, std::int32_t width) {
  return ImageLine(link, false, width, 0);
}

}  // namespace tessellon
