// Output-box text as a terminal shows it: the window writes "\r\n" line ends,
// the command line prints "\n".

#ifndef TESSELLON_APP_CONSOLE_TEXT_H_
#define TESSELLON_APP_CONSOLE_TEXT_H_

#include <string>

namespace tessellon {

// `text` with every "\r\n" made "\n"; a lone "\r" stays.
std::string ConsoleText(std::string text);

}  // namespace tessellon

#endif  // TESSELLON_APP_CONSOLE_TEXT_H_
