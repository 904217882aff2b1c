#include "app/html_lines.h"

#include <string>

#include "codec/percent_encode.h"

namespace tessellon {
namespace {

const char kLineTail[] = "\" border=\"0\" vspace=\"0\" hspace=\"0\"/>\r\n";

}  // namespace

Text LinkName(const Text& pictureName) { return PercentEncode(pictureName, true, true); }

Text WholePictureLink(const Text& site, const Text& pictureName, const Text& extension) {
  return site + "/" + LinkName(pictureName) + extension;
}

Text StripLink(const Text& site, const Text& pictureName, int index, const Text& extension) {
  return site + "/" + LinkName(pictureName) + "_" + std::to_string(index) + extension;
}

Text WholePictureLine(const Text& site, const Text& pictureName, const Text& extension,
                      std::int32_t width, std::int32_t height) {
  Text line = "<img src=\"" + WholePictureLink(site, pictureName, extension);
  if (width >= 500) {
    line += "\" width=\"700";
  } else {
    line += "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height);
  }
  return line + kLineTail;
}

Text StripLine(const Text& site, const Text& pictureName, int index, const Text& extension,
               std::int32_t width) {
  Text line = "<img src=\"" + StripLink(site, pictureName, index, extension) + "\" width=\"";
  line += width > 500 ? std::string("700") : std::to_string(width);
  return line + kLineTail;
}

}  // namespace tessellon
