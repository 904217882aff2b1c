/*
 * Computes SHA-1 and HMAC-SHA1 over bytes, choosing once per hasher between the portable block
 * routine and the SHA-instruction one. Sha1Hasher keeps at most one partial 64-byte block between
 * Update calls and hands whole blocks straight to that routine. Finish pads the message, emits the
 * 20-byte digest and resets, and Hmac relies on that reset to run its inner and outer hashes on
 * one hasher. Sha1Words is a separate path for messages held as big-endian words, padded in place.
 */
#include "codec/sha1.h"

#include <algorithm>
#include <cstring>

#include "codec/base64.h"
#include "codec/sha1_blocks.h"

namespace tessellon {
namespace {

constexpr std::size_t kBlockBytes = 64;
constexpr std::size_t kBlockWords = 16;
constexpr std::uint32_t kInitialState[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476,
                                            0xC3D2E1F0};

using Compress = void (*)(std::uint32_t*, const std::uint8_t*, std::size_t);

// kFastest and kShaInstructions run on the instructions where they are present.
Compress CompressOf(Sha1Engine engine) {
  // Every engine other than kPortable, kShaInstructions included, uses the instructions only when
  // the processor has them, and otherwise uses the portable routine.
  if (engine != Sha1Engine::kPortable && Sha1ShaInstructionsPresent()) {
    return Sha1BlocksShaInstructions;
  }
  return Sha1BlocksPortable;
}

void StoreBigEndian(std::uint32_t word, std::uint8_t* out) {
  out[0] = static_cast<std::uint8_t>(word >> 24);
  out[1] = static_cast<std::uint8_t>(word >> 16);
  out[2] = static_cast<std::uint8_t>(word >> 8);
  out[3] = static_cast<std::uint8_t>(word);
}

// HMAC-SHA1 of `messageSize` bytes at `message` under `keySize` bytes at `key`,
// both read in place.
Bytes Hmac(const std::uint8_t* key, std::size_t keySize, const std::uint8_t* message,
           std::size_t messageSize) {
  std::uint8_t block[kBlockBytes] = {};
  // A key longer than a block is first hashed to 20 bytes and a shorter one is copied. The rest of
  // the block stays zero, so a 64-byte key is used unchanged.
  if (keySize > kBlockBytes) {
    const Bytes digest = Sha1(key, keySize);
    std::memcpy(block, digest.data(), digest.size());
  } else if (keySize > 0) {
    std::memcpy(block, key, keySize);
  }
  std::uint8_t pad[kBlockBytes];
  Sha1Hasher hasher;
  // This is the RFC 2104 inner pad. Finish resets the hasher, so the outer pass below starts a
  // fresh message on the same object.
  for (size_t i = 0; i < kBlockBytes; ++i) pad[i] = block[i] ^ 0x36;
  hasher.Update(pad, kBlockBytes);
  hasher.Update(message, messageSize);
  const Bytes inner = hasher.Finish();

  for (size_t i = 0; i < kBlockBytes; ++i) pad[i] = block[i] ^ 0x5C;
  hasher.Update(pad, kBlockBytes);
  hasher.Update(inner);
  return hasher.Finish();
}

}  // namespace

bool Sha1EngineAvailable(Sha1Engine engine) {
  return engine != Sha1Engine::kShaInstructions || Sha1ShaInstructionsPresent();
}

Sha1Hasher::Sha1Hasher(Sha1Engine engine) : compress_(CompressOf(engine)) { Reset(); }

void Sha1Hasher::Reset() {
  std::memcpy(state_, kInitialState, sizeof state_);
  partialSize_ = 0;
  messageBytes_ = 0;
}

void Sha1Hasher::Update(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  // Counted before any early return, so the length that Finish writes includes bytes still waiting
  // in partial_.
  messageBytes_ += size;
  if (partialSize_ > 0) {
    const std::size_t take = std::min(size, kBlockBytes - partialSize_);
    std::memcpy(partial_ + partialSize_, data, take);
    partialSize_ += take;
    data += take;
    size -= take;
    // Still short of a block, so the bytes wait in partial_ for the next Update or Finish.
    if (partialSize_ < kBlockBytes) return;
    compress_(state_, partial_, 1);
    partialSize_ = 0;
  }
  // Whole blocks straight from the caller's bytes.
  const std::size_t whole = size / kBlockBytes;
  if (whole > 0) compress_(state_, data, whole);
  data += whole * kBlockBytes;
  size -= whole * kBlockBytes;
  if (size > 0) std::memcpy(partial_, data, size);
  partialSize_ = size;
}

Bytes Sha1Hasher::Finish() {
  // The 1 bit, zeros up to 8 bytes before a block's end, the length in bits.
  const std::uint64_t bits = messageBytes_ * 8;
  std::uint8_t tail[2 * kBlockBytes] = {};
  std::memcpy(tail, partial_, partialSize_);
  tail[partialSize_] = 0x80;
  // The 0x80 byte and the 8-byte length need 9 bytes. With 55 waiting bytes everything fits in one
  // block (55 + 9 = 64); with 56 waiting bytes a second block is needed.
  const std::size_t tailSize = partialSize_ + 9 <= kBlockBytes ? kBlockBytes : 2 * kBlockBytes;
  StoreBigEndian(static_cast<std::uint32_t>(bits >> 32), tail + tailSize - 8);
  StoreBigEndian(static_cast<std::uint32_t>(bits), tail + tailSize - 4);
  compress_(state_, tail, tailSize / kBlockBytes);

  Bytes digest(20);
  for (int i = 0; i < 5; ++i) StoreBigEndian(state_[i], digest.data() + 4 * i);
  Reset();
  return digest;
}

WordArray BytesToWords(const Bytes& bytes) {
  WordArray words((bytes.size() + 3) / 4, 0);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Bytes {1, 2, 3, 4, 5} give the words 0x01020304 and 0x05000000.
    words[i / 4] |= static_cast<std::uint32_t>(bytes[i]) << (24 - 8 * (i % 4));
  }
  return words;
}

Bytes WordsToBytes(const WordArray& words) {
  Bytes bytes(words.size() * 4);
  for (size_t i = 0; i < words.size(); ++i) StoreBigEndian(words[i], bytes.data() + 4 * i);
  return bytes;
}

Sha1Digest Sha1Words(WordArray& x, std::int64_t bitLength) {
  const std::uint64_t length = static_cast<std::uint64_t>(bitLength);
  // Words of the padded message: the message, the 1 bit, and the 64-bit length
  // field in the last two words of the last block.
  const size_t n = kBlockWords * static_cast<size_t>((length + 64) / 512) + kBlockWords;
  if (x.size() < n) x.resize(n, 0);
  // For a length of 40 bits (5 bytes), this sets the top bit of the second byte of word 1, which
  // is the byte right after the message.
  x[length / 32] |= 0x80u << (24 - length % 32);
  x[n - 2] = static_cast<std::uint32_t>(length >> 32);
  x[n - 1] = static_cast<std::uint32_t>(length);

  Sha1Digest h;
  std::memcpy(h.data(), kInitialState, sizeof kInitialState);
  const Compress compress = CompressOf(Sha1Engine::kFastest);
  std::uint8_t block[kBlockBytes];
  for (size_t at = 0; at < n; at += kBlockWords) {
    for (size_t i = 0; i < kBlockWords; ++i) StoreBigEndian(x[at + i], block + 4 * i);
    compress(h.data(), block, 1);
  }
  return h;
}

Bytes Sha1(const std::uint8_t* data, std::size_t size) {
  Sha1Hasher hasher;
  hasher.Update(data, size);
  return hasher.Finish();
}

Bytes Sha1(const Bytes& data) { return Sha1(data.data(), data.size()); }

Bytes HmacSha1(const Bytes& key, const Bytes& message) {
  return Hmac(key.data(), key.size(), message.data(), message.size());
}

Text HmacSha1Base64(const Text& key, const Text& message) {
  return Base64Encode(Hmac(reinterpret_cast<const std::uint8_t*>(key.data()), key.size(),
                           reinterpret_cast<const std::uint8_t*>(message.data()), message.size()));
}

}  // namespace tessellon
