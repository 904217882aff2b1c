// SHA-1 (FIPS 180-4) and HMAC-SHA1 (RFC 2104), written from 32-bit word
// operations so that the product depends on no cryptographic library.
//
// The storage service signs every request with HMAC-SHA1 under the account's
// secret key and compares it with the standard algorithm, so every result here
// equals the standard one. Keys and messages are hashed as their bytes exactly
// (a Text as its code page 936 bytes, without conversion). The routines keep no
// state between calls; any thread may call them.

#ifndef TESSELLON_CODEC_SHA1_H_
#define TESSELLON_CODEC_SHA1_H_

#include <array>
#include <cstdint>
#include <vector>

#include "codec/text.h"

namespace tessellon {

using WordArray = std::vector<std::uint32_t>;
using Sha1Digest = std::array<std::uint32_t, 5>;  // H0..H4

// Packs bytes big-endian into words: byte i goes to word i / 4, the first byte
// in the most significant position; the last word is zero-filled on the right.
WordArray BytesToWords(const Bytes& bytes);

// Each word as 4 bytes, most significant first.
Bytes WordsToBytes(const WordArray& words);

// SHA-1 of the first `bitLength` bits of `words`. Pads `words` in place (it is
// extended with zero words as needed); bits past `bitLength` must be zero.
// `bitLength` must not be negative.
Sha1Digest Sha1Words(WordArray& words, std::int64_t bitLength);

// SHA-1 of `data` as 20 bytes.
Bytes Sha1(const Bytes& data);

// HMAC-SHA1 of `message` under `key` (block size 64 bytes) as 20 bytes. A key
// longer than 64 bytes is replaced by its SHA-1 digest first.
Bytes HmacSha1(const Bytes& key, const Bytes& message);

// Standard Base64 (with "=" padding) of HMAC-SHA1 over the bytes of `message`
// under the bytes of `key`: always 28 characters, the last one "=".
Text HmacSha1Base64(const Text& key, const Text& message);

}  // namespace tessellon

#endif  // TESSELLON_CODEC_SHA1_H_
