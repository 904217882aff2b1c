/*
 * Helpers that let the iconv and Windows engines handle unconvertible input the same way: which
 * replacement to emit, how many bytes to skip, and how skipped UTF-16 units become escapes.
 */
#include "codec/code_set_conversion.h"

#include <cstring>

#include "codec/encoding.h"

namespace tessellon {

std::string Replacement(const char* to) {
  if (std::strcmp(to, "UTF-16LE") == 0) return std::string("\xFD\xFF", 2);
  if (std::strcmp(to, "UTF-8") == 0) return "\xEF\xBF\xBD";
  return "?";
}

size_t SkipLength(const char* from, const char* in, size_t inLeft) {
  if (std::strcmp(from, "UTF-16LE") != 0) return 1;
  // A lone trailing byte of UTF-16 input is skipped together with the rest.
  if (inLeft < 2) return inLeft;
  unsigned first = static_cast<unsigned char>(in[0]) | static_cast<unsigned char>(in[1]) << 8;
  // A high surrogate followed by a low one is skipped as one 4-byte pair; an unpaired high
  // surrogate skips only its own 2 bytes.
  if (first >= 0xD800 && first < 0xDC00 && inLeft >= 4) {
    unsigned second = static_cast<unsigned char>(in[2]) | static_cast<unsigned char>(in[3]) << 8;
    if (second >= 0xDC00 && second < 0xE000) return 4;
  }
  return 2;
}

void AppendJsonEscapes(std::string& out, const char* in, size_t length) {
  // An odd trailing byte forms no unit and gets no escape.
  for (size_t i = 0; i + 1 < length; i += 2) {
    AppendUnicodeEscape(out, static_cast<char16_t>(static_cast<unsigned char>(in[i]) |
                                                   static_cast<unsigned char>(in[i + 1]) << 8));
  }
}

}  // namespace tessellon
