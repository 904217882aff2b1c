// Little-endian integers in byte images, as the BMP layout stores them.
//
// Used inside the imaging module only (the BMP decoder and encoder, DibBitmap and
// the BMP sinks of the resize).
// The readers require two or four readable bytes at `p`. Stateless; any thread.

#ifndef TESSELLON_IMAGING_LITTLE_ENDIAN_H_
#define TESSELLON_IMAGING_LITTLE_ENDIAN_H_

#include <cstdint>

#include "codec/text.h"

namespace tessellon {

inline std::uint32_t Read16(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8);
}

inline std::uint32_t Read32(const std::uint8_t* p) { return Read16(p) | (Read16(p + 2) << 16); }

// Appends the low 16 bits of `v`, low byte first.
inline void Put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Appends `v`, low byte first.
inline void Put32(Bytes& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace tessellon

#endif  // TESSELLON_IMAGING_LITTLE_ENDIAN_H_
