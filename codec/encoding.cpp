/*
 * Builds the public conversions on top of ConvertCodeSet, always passing through UTF-16LE. Input
 * text is measured up to its first zero byte and converted with replacement. The UTF-16 result
 * carries a trailing zero unit, and the reverse step stops at that unit. The checked forms instead
 * convert the whole buffer with kFail. Utf16UnitsToAnsi lays out the units itself, so zero units
 * are kept.
 */
#include "codec/encoding.h"

#include <cstring>

#include "codec/code_set_conversion.h"

namespace tessellon {
namespace {

const char* CodeSetName(CodePage codePage) {
  return codePage == CodePage::kCp936 ? "CP936" : "UTF-8";
}

size_t ZeroTerminatedLength(const Text& text) { return std::strlen(text.c_str()); }

// UTF-16LE units up to the first zero unit (or the end of the buffer), as bytes.
size_t UnitsBeforeZero(const Bytes& utf16) {
  size_t units = 0;
  // The bound `units * 2 + 1 < size` stops before an odd trailing byte; for example, the bytes 41
  // 00 42 00 00 00 give 2 units.
  while (units * 2 + 1 < utf16.size() && (utf16[units * 2] != 0 || utf16[units * 2 + 1] != 0)) {
    ++units;
  }
  return units;
}

}  // namespace

Bytes MultiByteToUtf16(const Text& text, CodePage codePage) {
  auto converted = ConvertCodeSet(CodeSetName(codePage), "UTF-16LE", text.data(),
                                  ZeroTerminatedLength(text), OnError::kReplace);
  Bytes result;
  // A failed conversion leaves only the zero unit, which is the same result as for an empty text.
  if (converted) result.assign(converted->begin(), converted->end());
  result.push_back(0);
  result.push_back(0);
  return result;
}

Text Utf16ToMultiByte(const Bytes& utf16, CodePage codePage) {
  auto converted =
      ConvertCodeSet("UTF-16LE", CodeSetName(codePage), reinterpret_cast<const char*>(utf16.data()),
                     UnitsBeforeZero(utf16) * 2, OnError::kReplace);
  // A failed conversion gives the empty text.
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
  auto utf16 = ConvertCodeSet("UTF-8", "UTF-16LE", reinterpret_cast<const char*>(utf8.data()),
                              utf8.size(), OnError::kReplace);
  Bytes units;
  // The zero unit is added so that Utf16ToMultiByte stops there, or earlier at a zero unit the
  // body itself produced.
  if (utf16) units.assign(utf16->begin(), utf16->end());
  units.push_back(0);
  units.push_back(0);
  return Utf16ToMultiByte(units, CodePage::kCp936);
}

Text Utf16UnitsToAnsi(const std::u16string& units, bool jsonEscapes) {
  std::string bytes;
  bytes.reserve(units.size() * 2);
  // Each unit is written low byte first, which is the UTF-16LE order ConvertCodeSet is told to
  // read.
  for (char16_t unit : units) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  auto converted = ConvertCodeSet("UTF-16LE", "CP936", bytes.data(), bytes.size(),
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
  // Unlike the unchecked forms, the full size is passed, so embedded zero bytes are converted too.
  return ConvertCodeSet("UTF-8", "CP936", utf8.data(), utf8.size(), OnError::kFail);
}

std::optional<std::string> AnsiToUtf8Checked(const Text& text) {
  return ConvertCodeSet("CP936", "UTF-8", text.data(), text.size(), OnError::kFail);
}

}  // namespace tessellon
