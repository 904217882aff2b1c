// One conversion of a whole buffer between two of the code sets "CP936",
// "UTF-8" and "UTF-16LE": the engine under codec/encoding.h. On Linux it is
// iconv from the C library (code_set_conversion_iconv.cpp); on Windows the
// system's MultiByteToWideChar and WideCharToMultiByte with code page 936
// (code_set_conversion_windows.cpp). Both treat input they cannot convert the
// same way, through the helpers below. Stateless; any thread.

#ifndef TESSELLON_CODEC_CODE_SET_CONVERSION_H_
#define TESSELLON_CODEC_CODE_SET_CONVERSION_H_

#include <cstddef>
#include <optional>
#include <string>

namespace tessellon {

// What a conversion does with input it cannot convert.
enum class OnError {
  kFail,        // the whole conversion fails
  kReplace,     // a replacement goes out in its place and the rest is converted
  kJsonEscape,  // like kReplace, but an unmappable UTF-16 unit goes out as \uXXXX
};

// Converts data[0, size) from the code set `from` to `to`; nothing when the
// conversion fails (with kFail: any input it cannot convert).
std::optional<std::string> ConvertCodeSet(const char* from, const char* to, const char* data,
                                          std::size_t size, OnError onError);

// The replacement a target code set gets for input it cannot take: U+FFFD for
// the Unicode forms, "?" for code page 936 (the platform converter's default
// character).
std::string Replacement(const char* to);

// Bytes the offending input at `in` takes: a UTF-16 source skips one unit, or
// two for a surrogate pair the target cannot hold; any other source one byte.
std::size_t SkipLength(const char* from, const char* in, std::size_t inLeft);

// The \uXXXX escapes of the UTF-16LE units in in[0, length).
void AppendJsonEscapes(std::string& out, const char* in, std::size_t length);

}  // namespace tessellon

#endif  // TESSELLON_CODEC_CODE_SET_CONVERSION_H_
