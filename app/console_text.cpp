#include "app/console_text.h"

namespace tessellon {

std::string ConsoleText(std::string text) {
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
    text.erase(at, 1);
  }
  return text;
}

}  // namespace tessellon
