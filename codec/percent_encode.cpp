/*
 * Converts text to percent-escaped bytes and back. PercentEncode picks the bytes, either as given
 * or converted to UTF-8, and writes each byte as '%' and two upper-case hex digits; when asked, it
 * keeps ASCII letters, digits, '-' and '.' as they are. PercentDecode undoes each well-formed
 * escape and copies every other byte.
 */
#include "codec/percent_encode.h"

#include "codec/encoding.h"

namespace tessellon {
namespace {

bool IsKept(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.';
}

// The value of hexadecimal digit `c`, or -1 when it is none.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

Text PercentEncode(const Text& text, bool keepUnreserved, bool toUtf8) {
  static const char kHex[] = "0123456789ABCDEF";
  if (text.empty()) return Text();
  // Like every conversion, the text ends at its first zero byte.
  const Text bytes = toUtf8 ? AnsiToUtf8(text) : Text(text.c_str());
  Text out;
  out.reserve(bytes.size() * 3);
  for (char ch : bytes) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (keepUnreserved && IsKept(c)) {
      out += ch;
    } else {
      out += '%';
      // The high nibble comes first, then the low one: byte 0xD6 gives "%D6" and the space gives
      // "%20".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

Text PercentDecode(std::string_view text) {
  Text out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A '%' too near the end, or one followed by a non-hex character, falls to the copy branch, so
    // "%4" and "%zz" stay as they are.
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace tessellon
