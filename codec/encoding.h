// Conversions between code page 936, UTF-16LE and UTF-8.
//
// Every conversion pivots through UTF-16LE. None of them reports an error: a
// character code page 936 cannot hold comes out as "?", and input that is not
// valid in its own encoding comes out as U+FFFD (as "?" once it reaches code
// page 936), so a loss is visible rather than silent. Callers that must not lose
// a character (a settings field, a file name) use the checked forms at the end of
// this header.
// All routines are stateless and may be called from any thread.

#ifndef TESSELLON_CODEC_ENCODING_H_
#define TESSELLON_CODEC_ENCODING_H_

#include <optional>
#include <string>

#include "codec/text.h"

namespace tessellon {

// The code sets a conversion can name.
enum class CodePage { kCp936, kUtf8 };

// Converts `text` (up to its first zero byte) to UTF-16LE. The result always ends
// in one zero unit, so an empty text gives a buffer holding only that unit.
Bytes MultiByteToUtf16(const Text& text, CodePage codePage = CodePage::kUtf8);

// Converts the UTF-16LE units of `utf16` up to its first zero unit (or its end).
Text Utf16ToMultiByte(const Bytes& utf16, CodePage codePage);

// A text holding UTF-8 to code page 936, and back.
Text Utf8ToAnsi(const Text& utf8);
Text AnsiToUtf8(const Text& text);

// The UTF-8 bytes of `text` followed by one zero byte; empty Bytes for an empty text.
Bytes AnsiToUtf8Bytes(const Text& text);

// Converts all bytes of `utf8` (by length, not up to a zero byte) to code page 936.
// The result ends at the first zero byte the body held.
Text Utf8BytesToAnsi(const Bytes& utf8);

// Converts every unit of `units` (zero units included) to code page 936. A
// character code page 936 cannot hold, and a lone surrogate, comes out as "?",
// or, with `jsonEscapes`, as one \uXXXX escape per UTF-16 unit, which keeps a
// JSON text exact.
Text Utf16UnitsToAnsi(const std::u16string& units, bool jsonEscapes);

// Appends the escape "\uXXXX" of one UTF-16 unit (four lowercase hexadecimal
// digits), the form JSON and script literals read back as that unit.
void AppendUnicodeEscape(std::string& out, char16_t unit);

// Checked conversions: nothing when a character cannot be represented in the
// target encoding or the input is not valid in its own. The whole input is
// converted, zero bytes included.
std::optional<Text> Utf8ToAnsiChecked(const std::string& utf8);
std::optional<std::string> AnsiToUtf8Checked(const Text& text);

}  // namespace tessellon

#endif  // TESSELLON_CODEC_ENCODING_H_
