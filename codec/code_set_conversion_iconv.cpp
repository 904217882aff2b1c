#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "codec/code_set_conversion.h"

namespace tessellon {

// Runs one iconv conversion over a whole buffer.
std::optional<std::string> ConvertCodeSet(const char* from, const char* to, const char* data,
                                          size_t size, OnError onError) {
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

}  // namespace tessellon
