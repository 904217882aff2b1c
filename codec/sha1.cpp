#include "codec/sha1.h"

#include "codec/base64.h"

namespace tessellon {
namespace {

std::uint32_t Rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

constexpr size_t kBlockBytes = 64;
constexpr size_t kBlockWords = 16;

}  // namespace

WordArray BytesToWords(const Bytes& bytes) {
  WordArray words((bytes.size() + 3) / 4, 0);
  for (size_t i = 0; i < bytes.size(); ++i) {
    words[i / 4] |= static_cast<std::uint32_t>(bytes[i]) << (24 - 8 * (i % 4));
  }
  return words;
}

Bytes WordsToBytes(const WordArray& words) {
  Bytes bytes;
  bytes.reserve(words.size() * 4);
  for (std::uint32_t w : words) {
    bytes.push_back(static_cast<std::uint8_t>(w >> 24));
    bytes.push_back(static_cast<std::uint8_t>(w >> 16));
    bytes.push_back(static_cast<std::uint8_t>(w >> 8));
    bytes.push_back(static_cast<std::uint8_t>(w));
  }
  return bytes;
}

Sha1Digest Sha1Words(WordArray& x, std::int64_t bitLength) {
  const std::uint64_t length = static_cast<std::uint64_t>(bitLength);
  // Words of the padded message: the message, the 1 bit, and the 64-bit length
  // field in the last two words of the last block.
  const size_t n = kBlockWords * static_cast<size_t>((length + 64) / 512) + kBlockWords;
  if (x.size() < n) x.resize(n, 0);
  x[length / 32] |= 0x80u << (24 - length % 32);
  x[n - 2] = static_cast<std::uint32_t>(length >> 32);
  x[n - 1] = static_cast<std::uint32_t>(length);

  Sha1Digest h = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::uint32_t w[80];
  for (size_t block = 0; block < n; block += kBlockWords) {
    for (int t = 0; t < 16; ++t) w[t] = x[block + t];
    for (int t = 16; t < 80; ++t) w[t] = Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int t = 0; t < 80; ++t) {
      std::uint32_t f, k;
      if (t < 20) {
        f = (b & c) | (~b & d);
        k = 0x5A827999;
      } else if (t < 40) {
        f = b ^ c ^ d;
        k = 0x6ED9EBA1;
      } else if (t < 60) {
        f = (b & c) | (b & d) | (c & d);
        k = 0x8F1BBCDC;
      } else {
        f = b ^ c ^ d;
        k = 0xCA62C1D6;
      }
      std::uint32_t temp = Rotl(a, 5) + f + e + w[t] + k;
      e = d;
      d = c;
      c = Rotl(b, 30);
      b = a;
      a = temp;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
  }
  return h;
}

Bytes Sha1(const Bytes& data) {
  WordArray words = BytesToWords(data);
  Sha1Digest h = Sha1Words(words, static_cast<std::int64_t>(data.size()) * 8);
  return WordsToBytes(WordArray(h.begin(), h.end()));
}

Bytes HmacSha1(const Bytes& key, const Bytes& message) {
  Bytes block = key.size() > kBlockBytes ? Sha1(key) : key;
  block.resize(kBlockBytes, 0);
  WordArray keyWords = BytesToWords(block);

  WordArray messageWords = BytesToWords(message);
  WordArray inner(kBlockWords);
  for (size_t i = 0; i < kBlockWords; ++i) inner[i] = keyWords[i] ^ 0x36363636u;
  inner.insert(inner.end(), messageWords.begin(), messageWords.end());
  Sha1Digest innerDigest = Sha1Words(inner, 512 + static_cast<std::int64_t>(message.size()) * 8);

  WordArray outer(kBlockWords);
  for (size_t i = 0; i < kBlockWords; ++i) outer[i] = keyWords[i] ^ 0x5C5C5C5Cu;
  outer.insert(outer.end(), innerDigest.begin(), innerDigest.end());
  Sha1Digest outerDigest = Sha1Words(outer, 512 + 160);
  return WordsToBytes(WordArray(outerDigest.begin(), outerDigest.end()));
}

Text HmacSha1Base64(const Text& key, const Text& message) {
  return Base64Encode(
      HmacSha1(Bytes(key.begin(), key.end()), Bytes(message.begin(), message.end())));
}

}  // namespace tessellon
