#include "codec/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace tessellon {
namespace {

const char* CodeSetName(CodePage codePage) {
  return codePage == CodePage::kCp936 ? "CP936" : "UTF-8";
}

// What a conversion does with input it cannot convert.
enum class OnError {
  kFail,        // the whole conversion fails
  kReplace,     // a replacement goes out in its place and the rest is converted
  kJsonEscape,  // like kReplace, but an unmappable UTF-16 unit goes out as \uXXXX
};

// The replacement a target code set gets for input it cannot take: U+FFFD for
// the Unicode forms, "?" for code page 936 (the platform converter's default
// character).
std::string Replacement(const char* to) {
  if (std::strcmp(to, "UTF-16LE") == 0) return std::string("\xFD\xFF", 2);
  if (std::strcmp(to, "UTF-8") == 0) return "\xEF\xBF\xBD";
  return "?";
}

// Bytes the offending input at `in` takes: a UTF-16 source skips one unit, or
// two for a surrogate pair the target cannot hold; any other source one byte.
size_t SkipLength(const char* from, const char* in, size_t inLeft) {
  if (std::strcmp(from, "UTF-16LE") != 0) return 1;
  if (inLeft < 2) return inLeft;
  unsigned first = static_cast<unsigned char>(in[0]) | static_cast<unsigned char>(in[1]) << 8;
  if (first >= 0xD800 && first < 0xDC00 && inLeft >= 4) {
    unsigned second = static_cast<unsigned char>(in[2]) | static_cast<unsigned char>(in[3]) << 8;
    if (second >= 0xDC00 && second < 0xE000) return 4;
  }
  return 2;
}

void AppendJsonEscapes(std::string& out, const char* in, size_t length) {
  for (size_t i = 0; i + 1 < length; i += 2) {
    AppendUnicodeEscape(out, static_cast<char16_t>(static_cast<unsigned char>(in[i]) |
                                                   static_cast<unsigned char>(in[i + 1]) << 8));
  }
}

// Runs one iconv conversion over a whole buffer.
std::optional<std::string> Convert(const char* from, const char* to, const char* data, size_t size,
                                   OnError onError) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;

  std::string out;
  char buffer[4096];
  char* in = const_cast<char*>(data);
  size_t inLeft = size;
  bool ok = true;
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, outPtr - buffer);
    if (rc != static_cast<size_t>(-1)) {
      // glibc counts irreversible conversions in rc; a strict caller refuses them.
      if (onError == OnError::kFail && rc > 0) ok = false;
      continue;
    }
    if (errno == E2BIG) continue;
    if (onError == OnError::kFail || (errno != EILSEQ && errno != EINVAL)) {
      ok = false;
      break;
    }
    // EILSEQ: input the source does not allow, or a character the target cannot
    // hold. EINVAL: an incomplete sequence at the very end.
    size_t skip = errno == EINVAL ? inLeft : SkipLength(from, in, inLeft);
    if (onError == OnError::kJsonEscape && std::strcmp(from, "UTF-16LE") == 0) {
      AppendJsonEscapes(out, in, skip);
    } else {
      out += Replacement(to);
    }
    in += skip;
    inLeft -= skip;
  }
  if (ok) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, outPtr - buffer);
  }
  iconv_close(cd);
  if (!ok) return std::nullopt;
  return out;
}

size_t ZeroTerminatedLength(const Text& text) { return std::strlen(text.c_str()); }

// UTF-16LE units up to the first zero unit (or the end of the buffer), as bytes.
size_t UnitsBeforeZero(const Bytes& utf16) {
  size_t units = 0;
  while (units * 2 + 1 < utf16.size() && (utf16[units * 2] != 0 || utf16[units * 2 + 1] != 0)) {
    ++units;
  }
  return units;
}

}  // namespace

Bytes MultiByteToUtf16(const Text& text, CodePage codePage) {
  auto converted = Convert(CodeSetName(codePage), "UTF-16LE", text.data(),
                           ZeroTerminatedLength(text), OnError::kReplace);
  Bytes result;
  if (converted) result.assign(converted->begin(), converted->end());
  result.push_back(0);
  result.push_back(0);
  return result;
}

Text Utf16ToMultiByte(const Bytes& utf16, CodePage codePage) {
  auto converted =
      Convert("UTF-16LE", CodeSetName(codePage), reinterpret_cast<const char*>(utf16.data()),
              UnitsBeforeZero(utf16) * 2, OnError::kReplace);
  return converted ? *converted : Text();
}

Text Utf8ToAnsi(const Text& utf8) {
  return Utf16ToMultiByte(MultiByteToUtf16(utf8, CodePage::kUtf8), CodePage::kCp936);
}

Text AnsiToUtf8(const Text& text) {
  return Utf16ToMultiByte(MultiByteToUtf16(text, CodePage::kCp936), CodePage::kUtf8);
}

Bytes AnsiToUtf8Bytes(const Text& text) {
  // A text that starts with a zero byte is the empty text.
  if (ZeroTerminatedLength(text) == 0) return Bytes();
  Text utf8 = AnsiToUtf8(text);
  Bytes result(utf8.begin(), utf8.end());
  result.push_back(0);
  return result;
}

Text Utf8BytesToAnsi(const Bytes& utf8) {
  if (utf8.empty()) return Text();
  auto utf16 = Convert("UTF-8", "UTF-16LE", reinterpret_cast<const char*>(utf8.data()), utf8.size(),
                       OnError::kReplace);
  Bytes units;
  if (utf16) units.assign(utf16->begin(), utf16->end());
  units.push_back(0);
  units.push_back(0);
  return Utf16ToMultiByte(units, CodePage::kCp936);
}

Text Utf16UnitsToAnsi(const std::u16string& units, bool jsonEscapes) {
  std::string bytes;
  bytes.reserve(units.size() * 2);
  for (char16_t unit : units) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  auto converted = Convert("UTF-16LE", "CP936", bytes.data(), bytes.size(),
                           jsonEscapes ? OnError::kJsonEscape : OnError::kReplace);
  return converted ? *converted : Text();
}

void AppendUnicodeEscape(std::string& out, char16_t unit) {
  static const char kHex[] = "0123456789abcdef";
  out += "\\u";
  out += kHex[(unit >> 12) & 15];
  out += kHex[(unit >> 8) & 15];
  out += kHex[(unit >> 4) & 15];
  out += kHex[unit & 15];
}

std::optional<Text> Utf8ToAnsiChecked(const std::string& utf8) {
  return Convert("UTF-8", "CP936", utf8.data(), utf8.size(), OnError::kFail);
}

std::optional<std::string> AnsiToUtf8Checked(const Text& text) {
  return Convert("CP936", "UTF-8", text.data(), text.size(), OnError::kFail);
}

}  // namespace tessellon
