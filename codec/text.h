// The two value types that every module passes around.
//
// Text is a byte string in code page 936 (simplified Chinese): what the window,
// the settings file and file names use. A Text ends at its first zero byte as far
// as any conversion is concerned. UTF-8 appears in a Text only where a routine says
// so (keys and names on their way to the storage service).
//
// Bytes is a counted buffer (file contents, encoded pictures, request and response
// bodies) and may hold zero bytes anywhere.

#ifndef TESSELLON_CODEC_TEXT_H_
#define TESSELLON_CODEC_TEXT_H_

#include <cstdint>
#include <string>
#include <vector>

namespace tessellon {

using Text = std::string;
using Bytes = std::vector<std::uint8_t>;

}  // namespace tessellon

#endif  // TESSELLON_CODEC_TEXT_H_
