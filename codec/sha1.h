// SHA-1 (FIPS 180-4) and HMAC-SHA1 (RFC 2104), written from 32-bit word
// operations so that the product depends on no cryptographic library.
//
// The storage service signs every request with HMAC-SHA1 under the account's
// secret key and compares it with the standard algorithm, and it names stored
// content by the SHA-1 of its blocks, so every result here equals the standard
// one. Keys and messages are hashed as their bytes exactly (a Text as its code
// page 936 bytes, without conversion).
//
// Uploads hash every block they send, so the hash reads its input in place, 64
// bytes at a time, and runs on the processor's SHA instructions where it has
// them (x86's SHA extensions), else on portable code. Both give the same
// digests. The free functions keep no state between calls; any thread may call
// them. A Sha1Hasher is a plain value used from one thread.

#ifndef TESSELLON_CODEC_SHA1_H_
#define TESSELLON_CODEC_SHA1_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/text.h"

namespace tessellon {

using WordArray = std::vector<std::uint32_t>;
using Sha1Digest = std::array<std::uint32_t, 5>;  // H0..H4

// The code that runs SHA-1's compression of 64-byte blocks.
enum class Sha1Engine {
  kFastest,          // kShaInstructions where the processor has them, else kPortable
  kPortable,         // plain 32-bit word operations, on any processor
  kShaInstructions,  // x86's SHA extensions (with SSSE3 and SSE4.1)
};

// True when `engine` can run here: always for kFastest and kPortable; for
// kShaInstructions only on an x86 processor that has them, in a build for x86.
bool Sha1EngineAvailable(Sha1Engine engine);

// SHA-1 of a message given in pieces. Update takes the next bytes (read in
// place; none are kept but the last partial block); Finish pads the message,
// returns its digest as 20 bytes and leaves the hasher empty for a new message.
class Sha1Hasher {
 public:
  // An engine that is not available here falls back to kPortable.
  explicit Sha1Hasher(Sha1Engine engine = Sha1Engine::kFastest);
  Sha1Hasher(const Sha1Hasher&) = default;
  Sha1Hasher& operator=(const Sha1Hasher&) = default;

  // `data` may be null when `size` is 0.
  void Update(const std::uint8_t* data, std::size_t size);
  void Update(const Bytes& data) { Update(data.data(), data.size()); }

  Bytes Finish();

 private:
  using Compress = void (*)(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count);

  void Reset();

  Compress compress_;
  std::uint32_t state_[5];
  std::uint8_t partial_[64];    // bytes of the block not complete yet
  std::size_t partialSize_;     // how many of partial_ hold them
  std::uint64_t messageBytes_;  // bytes taken since the start of the message
};

// Packs bytes big-endian into words: byte i goes to word i / 4, the first byte
// in the most significant position; the last word is zero-filled on the right.
WordArray BytesToWords(const Bytes& bytes);

// Each word as 4 bytes, most significant first.
Bytes WordsToBytes(const WordArray& words);

// SHA-1 of the first `bitLength` bits of `words`. Pads `words` in place (it is
// extended with zero words as needed); bits past `bitLength` must be zero.
// `bitLength` must not be negative.
Sha1Digest Sha1Words(WordArray& words, std::int64_t bitLength);

// SHA-1 of `size` bytes at `data` (null when `size` is 0) as 20 bytes, read in
// place.
Bytes Sha1(const std::uint8_t* data, std::size_t size);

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
