/*
 * Converts a code page 936 name with MultiByteToUtf16 and strips the two-byte terminator when
 * asked; a text starting with NUL counts as empty.
 */
#include "imaging/path_to_wide.h"

#include "codec/encoding.h"

namespace tessellon {

Bytes PathToWide(const Text& text, bool dropTerminator) {
  if (text.empty() || text[0] == '\0') return {};
  Bytes wide = MultiByteToUtf16(text, CodePage::kCp936);
  if (dropTerminator && wide.size() >= 2) wide.resize(wide.size() - 2);
  return wide;
}

}  // namespace tessellon
