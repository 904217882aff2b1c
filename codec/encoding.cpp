#include "codec/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace tessellon {
namespace {

const char* CodeSetName(CodePage codePage) {
  return codePage == CodePage::kCp936 ? "CP936" : "UTF-8";
}

// Runs one iconv conversion over a whole buffer. With `strict`, any character that
// cannot be converted fails the call; otherwise such characters are skipped and
// the rest converted, the way the platform converter drops what it cannot map.
std::optional<std::string> Convert(const char* from, const char* to, const char* data,
                                   size_t size, bool strict) {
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
      if (strict && rc > 0) ok = false;
      continue;
    }
    if (errno == E2BIG) continue;
    if (strict) {
      ok = false;
      break;
    }
    if (errno == EILSEQ) {
      // Skip one input byte (UTF-16 input skips a whole unit) and go on.
      size_t skip = (std::strcmp(from, "UTF-16LE") == 0) ? 2 : 1;
      if (skip > inLeft) skip = inLeft;
      in += skip;
      inLeft -= skip;
      continue;
    }
    break;  // EINVAL: an incomplete sequence at the end is dropped.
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

}  // namespace

Bytes MultiByteToUtf16(const Text& text, CodePage codePage) {
  auto converted = Convert(CodeSetName(codePage), "UTF-16LE", text.data(),
                           ZeroTerminatedLength(text), false);
  Bytes result;
  if (converted) result.assign(converted->begin(), converted->end());
  result.push_back(0);
  result.push_back(0);
  return result;
}

Text Utf16ToMultiByte(const Bytes& utf16, CodePage codePage) {
  size_t units = 0;
  while (units * 2 + 1 < utf16.size() && (utf16[units * 2] != 0 || utf16[units * 2 + 1] != 0)) {
    ++units;
  }
  auto converted = Convert("UTF-16LE", CodeSetName(codePage),
                           reinterpret_cast<const char*>(utf16.data()), units * 2, false);
  return converted ? *converted : Text();
}

Text Utf8ToAnsi(const Text& utf8) {
  return Utf16ToMultiByte(MultiByteToUtf16(utf8, CodePage::kUtf8), CodePage::kCp936);
}

Text AnsiToUtf8(const Text& text) {
  return Utf16ToMultiByte(MultiByteToUtf16(text, CodePage::kCp936), CodePage::kUtf8);
}

Bytes AnsiToUtf8Bytes(const Text& text) {
  if (text.empty()) return Bytes();
  Text utf8 = AnsiToUtf8(text);
  Bytes result(utf8.begin(), utf8.end());
  result.push_back(0);
  return result;
}

Text Utf8BytesToAnsi(const Bytes& utf8) {
  if (utf8.empty()) return Text();
  auto utf16 = Convert("UTF-8", "UTF-16LE", reinterpret_cast<const char*>(utf8.data()),
                       utf8.size(), false);
  Bytes units;
  if (utf16) units.assign(utf16->begin(), utf16->end());
  units.push_back(0);
  units.push_back(0);
  return Utf16ToMultiByte(units, CodePage::kCp936);
}

std::optional<Text> Utf8ToAnsiChecked(const std::string& utf8) {
  return Convert("UTF-8", "CP936", utf8.data(), utf8.size(), true);
}

std::optional<std::string> AnsiToUtf8Checked(const Text& text) {
  return Convert("CP936", "UTF-8", text.data(), text.size(), true);
}

}  // namespace tessellon
