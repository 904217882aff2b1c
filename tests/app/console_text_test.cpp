// Text from outside the program printed on a terminal: control characters are
// written out, everything else is left as it is.

#include "app/present/console_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tessellon {
namespace {

TEST(EscapeControlsTest, WritesOutWhatCouldDriveATerminal) {
  struct Case {
    std::string text;
    std::string shown;
  } cases[] = {
      {"AK-123_abc", "AK-123_abc"},
      {"中文 http://s/a b", "中文 http://s/a b"},
      {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
      {"\x1b[2J\x07\x7f", "\\x1b[2J\\x07\\x7f"},
      {std::string("a\0b", 3), "a\\x00b"},
      // C1 controls in UTF-8: U+009B is a one-character CSI to some terminals.
      {"\xC2\x9B"
       "31m\xC2\x80",
       "\\u009b31m\\u0080"},
      // U+00A0 and later are characters.
      {"\xC2\xA0\xC3\xA9", "\xC2\xA0\xC3\xA9"},
      // Bytes that are not UTF-8: a lone continuation, a cut-off character, a
      // byte that never starts one.
      {"\x9B"
       "31m",
       "\\x9b31m"},
      {"a\xE4\xB8", "a\\xe4\\xb8"},
      {"\xFF\xC0\x80", "\\xff\\xc0\\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeControls(c.text), c.shown) << c.shown;
  }
}

}  // namespace
}  // namespace tessellon
