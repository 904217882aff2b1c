// Output-box text as a terminal shows it: the window writes "\r\n" line ends,
// the command line prints "\n"; and text from outside the program made safe to
// print on a terminal.

#ifndef TESSELLON_APP_PRESENT_CONSOLE_TEXT_H_
#define TESSELLON_APP_PRESENT_CONSOLE_TEXT_H_

#include <string>
#include <string_view>

namespace tessellon {

// `text` with every "\r\n" made "\n"; a lone "\r" stays.
std::string ConsoleText(std::string text);

// `text` (UTF-8) with its control characters written out, so that what a file
// or an answer holds cannot move the cursor, recolour or retitle a terminal
// when printed: "\t", "\n" and "\r" for those three, "\x1b" style for the
// other C0 controls and DEL, "\u009b" style for the C1 controls (U+0080 to
// U+009F), and "\xff" style for a byte that is not part of a UTF-8 character.
// Everything else stays as it is; text without such characters is unchanged.
std::string EscapeControls(std::string_view text);

}  // namespace tessellon

#endif  // TESSELLON_APP_PRESENT_CONSOLE_TEXT_H_
