// The code-set conversion on Windows. Code page 936 goes through the system's
// converter (MultiByteToWideChar and WideCharToMultiByte with CP 936, never a
// best-fit character); UTF-8 and UTF-16LE are decoded and encoded here. The
// input is taken one character at a time, so that input the source does not
// allow, a character the target cannot hold and a sequence cut short at the
// end are told apart and treated as the iconv engine treats them on Linux:
// the same replacements, the same number of them, the same bytes skipped. A
// text the system converts whole without a loss is converted in one call.
//
// The one place the two tables differ: the system maps the user-defined areas
// of code page 936 (lead bytes 0xAA-0xAF and 0xF8-0xFE with trail bytes
// 0xA1-0xFE, 0xA1-0xA7 with 0x40-0xA0), the free places among its symbols and
// at the end (0xA6 0xD9, 0xD7 0xFA, 0xFE 0x50, ...; 2149 pairs in all) and the
// single byte 0xFF to private-use characters, U+E000-U+F8FF, which the C
// library's table does not have. Those characters mean nothing outside the
// machine that defined them, so both builds treat such bytes as input the
// source does not allow, and a private-use character as one code page 936
// cannot hold.

#include <windows.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "codec/code_set_conversion.h"

namespace tessellon {
namespace {

enum class CodeSet { kCp936, kUtf8, kUtf16 };

CodeSet Named(const char* name) {
  if (std::strcmp(name, "UTF-16LE") == 0) return CodeSet::kUtf16;
  if (std::strcmp(name, "UTF-8") == 0) return CodeSet::kUtf8;
  return CodeSet::kCp936;
}

constexpr UINT kCodePage936 = 936;

// A character of the private-use area, which code page 936 is taken not to have.
bool PrivateUse(unsigned unit) { return unit >= 0xE000 && unit <= 0xF8FF; }

// How reading one character ended: read (its units and length set), input the
// source does not allow, or input that ends inside the character.
enum class Read { kCharacter, kInvalid, kCutShort };

unsigned Byte(const char* in, std::size_t i) { return static_cast<unsigned char>(in[i]); }

Read ReadUtf16(const char* in, std::size_t left, std::u16string& units, std::size_t& length) {
  if (left < 2) return Read::kCutShort;
  const char16_t first = static_cast<char16_t>(Byte(in, 0) | Byte(in, 1) << 8);
  if (first >= 0xDC00 && first < 0xE000) return Read::kInvalid;
  if (first >= 0xD800 && first < 0xDC00) {
    if (left < 4) return Read::kCutShort;
    const char16_t second = static_cast<char16_t>(Byte(in, 2) | Byte(in, 3) << 8);
    if (second < 0xDC00 || second >= 0xE000) return Read::kInvalid;
    units = {first, second};
    length = 4;
    return Read::kCharacter;
  }
  units = {first};
  length = 2;
  return Read::kCharacter;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
Read ReadUtf8(const char* in, std::size_t left, std::u16string& units, std::size_t& length) {
  const unsigned lead = Byte(in, 0);
  if (lead < 0x80) {
    units = {static_cast<char16_t>(lead)};
    length = 1;
    return Read::kCharacter;
  }
  std::size_t count = 0;
  unsigned low = 0x80, high = 0xBF;  // the second byte's range
  std::uint32_t point = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    count = 2, point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    count = 3, point = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    count = 4, point = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return Read::kInvalid;
  }
  for (std::size_t i = 1; i < count; ++i) {
    if (i >= left) return Read::kCutShort;
    const unsigned next = Byte(in, i);
    if (i == 1 ? (next < low || next > high) : (next & 0xC0) != 0x80) return Read::kInvalid;
    point = point << 6 | (next & 0x3F);
  }
  if (point >= 0x10000) {
    point -= 0x10000;
    units = {static_cast<char16_t>(0xD800 + (point >> 10)),
             static_cast<char16_t>(0xDC00 + (point & 0x3FF))};
  } else {
    units = {static_cast<char16_t>(point)};
  }
  length = count;
  return Read::kCharacter;
}

// One byte below 0x80, or 0x80 (the euro sign); a lead byte 0x81-0xFE and a
// trail byte 0x40-0xFE other than 0x7F; whatever the system maps.
Read ReadCp936(const char* in, std::size_t left, std::u16string& units, std::size_t& length) {
  const unsigned lead = Byte(in, 0);
  if (lead < 0x80) {
    units = {static_cast<char16_t>(lead)};
    length = 1;
    return Read::kCharacter;
  }
  if (lead == 0xFF) return Read::kInvalid;
  length = 1;
  if (lead != 0x80) {
    if (left < 2) return Read::kCutShort;
    const unsigned trail = Byte(in, 1);
    if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return Read::kInvalid;
    length = 2;
  }
  wchar_t wide[2];
  const int got = ::MultiByteToWideChar(kCodePage936, MB_ERR_INVALID_CHARS, in,
                                        static_cast<int>(length), wide, 2);
  if (got != 1 || PrivateUse(wide[0])) return Read::kInvalid;
  units = {static_cast<char16_t>(wide[0])};
  return Read::kCharacter;
}

Read ReadCharacter(CodeSet from, const char* in, std::size_t left, std::u16string& units,
                   std::size_t& length) {
  switch (from) {
    case CodeSet::kUtf16:
      return ReadUtf16(in, left, units, length);
    case CodeSet::kUtf8:
      return ReadUtf8(in, left, units, length);
    case CodeSet::kCp936:
      break;
  }
  return ReadCp936(in, left, units, length);
}

// Appends the character `units` (one unit, or a surrogate pair) in `to`; false
// when `to` cannot hold it.
bool WriteCharacter(CodeSet to, const std::u16string& units, std::string& out) {
  switch (to) {
    case CodeSet::kUtf16:
      for (char16_t unit : units) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
      }
      return true;
    case CodeSet::kUtf8: {
      std::uint32_t point = units[0];
      if (units.size() == 2) point = 0x10000 + ((point - 0xD800) << 10) + (units[1] - 0xDC00);
      if (point < 0x80) {
        out += static_cast<char>(point);
      } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | point >> 6);
        out += static_cast<char>(0x80 | (point & 0x3F));
      } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | point >> 12);
        out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
      } else {
        out += static_cast<char>(0xF0 | point >> 18);
        out += static_cast<char>(0x80 | (point >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
      }
      return true;
    }
    case CodeSet::kCp936:
      break;
  }
  if (units.size() != 1 || units[0] == 0) {
    if (units.size() == 1) out += '\0';  // the zero unit is a character too
    return units.size() == 1;
  }
  if (PrivateUse(units[0])) return false;
  const wchar_t wide = static_cast<wchar_t>(units[0]);
  char bytes[4];
  BOOL usedDefault = FALSE;
  const int written = ::WideCharToMultiByte(kCodePage936, WC_NO_BEST_FIT_CHARS, &wide, 1, bytes,
                                            sizeof bytes, nullptr, &usedDefault);
  if (written <= 0 || usedDefault) return false;
  out.append(bytes, static_cast<std::size_t>(written));
  return true;
}

// The whole buffer in one call of the system's converter when it loses
// nothing: code page 936 to UTF-16LE and back, the common cases.
std::optional<std::string> ConvertWhole(CodeSet from, CodeSet to, const char* data,
                                        std::size_t size) {
  if (size == 0 || size > INT_MAX / 2) return std::nullopt;
  const int length = static_cast<int>(size);
  if (from == CodeSet::kCp936 && to == CodeSet::kUtf16) {
    const int units =
        ::MultiByteToWideChar(kCodePage936, MB_ERR_INVALID_CHARS, data, length, nullptr, 0);
    if (units <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(kCodePage936, MB_ERR_INVALID_CHARS, data, length, wide.data(), units);
    std::string out;
    out.reserve(wide.size() * 2);
    for (wchar_t unit : wide) {
      // The system's decoder takes a few bytes iconv refuses (lone lead bytes
      // among them, and the user-defined areas); those go the careful way.
      if (unit == 0xFFFD || PrivateUse(unit)) return std::nullopt;
      out += static_cast<char>(unit & 0xFF);
      out += static_cast<char>(unit >> 8);
    }
    return out;
  }
  if (from == CodeSet::kUtf16 && to == CodeSet::kCp936 && size % 2 == 0) {
    std::wstring wide(size / 2, L'\0');
    for (std::size_t i = 0; i < wide.size(); ++i) {
      wide[i] = static_cast<wchar_t>(Byte(data, 2 * i) | Byte(data, 2 * i + 1) << 8);
      if (wide[i] >= 0xD800 && wide[i] < 0xE000) return std::nullopt;
      if (PrivateUse(wide[i])) return std::nullopt;
    }
    const int units = static_cast<int>(wide.size());
    BOOL usedDefault = FALSE;
    const int bytes = ::WideCharToMultiByte(kCodePage936, WC_NO_BEST_FIT_CHARS, wide.data(), units,
                                            nullptr, 0, nullptr, &usedDefault);
    if (bytes <= 0 || usedDefault) return std::nullopt;
    std::string out(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(kCodePage936, WC_NO_BEST_FIT_CHARS, wide.data(), units, out.data(), bytes,
                          nullptr, &usedDefault);
    if (usedDefault) return std::nullopt;
    return out;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ConvertCodeSet(const char* fromName, const char* toName,
                                          const char* data, std::size_t size, OnError onError) {
  const CodeSet from = Named(fromName), to = Named(toName);
  if (std::optional<std::string> whole = ConvertWhole(from, to, data, size)) return whole;

  std::string out;
  std::u16string units;
  std::size_t at = 0;
  while (at < size) {
    const char* in = data + at;
    const std::size_t left = size - at;
    std::size_t length = 0;
    const Read read = ReadCharacter(from, in, left, units, length);
    if (read == Read::kCharacter && WriteCharacter(to, units, out)) {
      at += length;
      continue;
    }
    if (onError == OnError::kFail) return std::nullopt;
    // Input the source does not allow, or a character the target cannot hold;
    // an incomplete sequence at the very end takes the rest of the input.
    const std::size_t skip = read == Read::kCutShort ? left : SkipLength(fromName, in, left);
    if (onError == OnError::kJsonEscape && from == CodeSet::kUtf16) {
      AppendJsonEscapes(out, in, skip);
    } else {
      out += Replacement(toName);
    }
    at += skip;
  }
  return out;
}

}  // namespace tessellon
