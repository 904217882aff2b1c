/*
 * Encodes bytes as padded standard Base64, turning each group of three input bytes into four
 * characters.
 */
#include "codec/base64.h"

namespace tessellon {

Text Base64Encode(const Bytes& data) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  Text out;
  // This is the exact output size; for example, 4 bytes reserve (6 / 3) * 4 = 8 characters.
  out.reserve((data.size() + 2) / 3 * 4);
  for (size_t i = 0; i < data.size(); i += 3) {
    const size_t left = data.size() - i;
    // A short final group is filled with zeros; for example, the single byte 'M' (0x4D) gives
    // 0x4D0000 and encodes as "TQ==".
    const std::uint32_t group = (static_cast<std::uint32_t>(data[i]) << 16) |
                                (left > 1 ? static_cast<std::uint32_t>(data[i + 1]) << 8 : 0) |
                                (left > 2 ? static_cast<std::uint32_t>(data[i + 2]) : 0);
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
    out += left > 2 ? kAlphabet[group & 63] : '=';
  }
  return out;
}

}  // namespace tessellon
