#include "codec/percent_encode.h"

#include "codec/encoding.h"

namespace tessellon {
namespace {

bool IsKept(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.';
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
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace tessellon
